#pragma once

#include <QString>

// Every test process runs with its own HOME and XDG folders so nothing reads or
// writes the user's real configuration, cache or logs.
namespace testenv {
// Points HOME and the XDG variables at a fresh temporary folder; call before the
// Qt application object exists.
void isolateHome();
// The temporary HOME of this process.
QString homeDir();
// A folder of recorded server answers under tests/fixtures.
QString fixturePath(const QString& relative);
QByteArray readFixture(const QString& relative);
} // namespace testenv
