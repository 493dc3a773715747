#pragma once

// The owner-less task starter now lives with startTask.
#include "core/ViewModelTask.h"
