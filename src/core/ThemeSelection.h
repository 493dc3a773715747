/*
 * Holds the chosen colour and brightness mode as one comparable value, with an object that shows
 * it to QML. The properties share one signal, so a change of either refreshes both.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

enum class ThemeMode { system, light, dark };

// The theme the application root applies.
struct ThemeSelection
{
    // Opaque: alpha 0xFF comes first, then red 0x01, green 0x3C and blue 0x6B.
    static constexpr quint32 defaultPrimaryColor = 0xFF013C6B;

    // 32-bit ARGB.
    quint32 primaryColor = defaultPrimaryColor;
    ThemeMode themeMode = ThemeMode::system;

    // Compares member by member; setSelection() relies on it to skip a value that changes nothing.
    friend bool operator==(const ThemeSelection&, const ThemeSelection&) = default;
};

// The observable holder of the root's ThemeSelection that QML binds to.
class ThemeSelectionHolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start-up for the application root")
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY selectionChanged)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeModeName NOTIFY selectionChanged)
public:
    explicit ThemeSelectionHolder(ThemeSelection selection, QObject* parent = nullptr);

    // A reference into the holder: it follows later changes and must not outlive it.
    const ThemeSelection& selection() const { return m_selection; }
    void setSelection(const ThemeSelection& selection);

    QColor primaryColor() const { return QColor::fromRgba(m_selection.primaryColor); }
    QString themeModeName() const;

Q_SIGNALS:
    void selectionChanged();

private:
    ThemeSelection m_selection;
};
