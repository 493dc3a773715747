#pragma once

#include "core/settings/CustomApiSettings.h"
#include "core/settings/CustomContentSettings.h"
#include "core/settings/TextServiceSettings.h"

// Copies of the settings groups the text services read, as they are at the
// moment of a request; each group's defaults when no settings are loaded.
CustomApiSettings currentCustomApiSettings();
CustomContentSettings currentCustomContentSettings();
TextServiceSettings currentTextServiceSettings();
