#pragma once

#include "core/Enums.h"

// The device's network kind, where everyone who asks whether the network is
// usable reads it; the watcher writes what the platform reports.
class NetworkKind
{
public:
    ConnectivityKind kind() const { return m_kind; }
    void setKind(ConnectivityKind kind) { m_kind = kind; }

private:
    ConnectivityKind m_kind = ConnectivityKind::none;
};
