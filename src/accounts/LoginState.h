#pragma once

#include "core/Enums.h"

#include <QString>

// Where a login attempt stands (`LoginState` of the domain enums); shown by the
// connect page and never stored.

// "idle", "loading", ...: the names the connect page's views switch on.
inline QString loginStateName(LoginState state)
{
    return enumName(state);
}
