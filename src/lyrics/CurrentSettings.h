#pragma once

#include "preferences/CustomApiSettings.h"
#include "preferences/CustomContentSettings.h"
#include "preferences/TextServiceSettings.h"

// Copies of the settings groups the text services read, as they are at the
// moment of a request; each group's defaults when no settings are loaded.
CustomApiSettings currentCustomApiSettings();
CustomContentSettings currentCustomContentSettings();
TextServiceSettings currentTextServiceSettings();
// "ignoreEmptyLine" of the theme settings; on when no settings are loaded.
bool ignoreEmptyLineSetting();
