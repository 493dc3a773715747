#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

// What the desktop says about its appearance: whether it prefers a dark colour
// scheme, and the text scale it asks applications to use. Read from the XDG
// desktop portal's settings and followed while the program runs; none where no
// portal answers.
class DesktopAppearance : public QObject
{
    Q_OBJECT
public:
    explicit DesktopAppearance(QObject* parent = nullptr);
    ~DesktopAppearance() override;

    // Asks the portal on the session bus and listens to its changes.
    void connectToPortal();

    std::optional<bool> prefersDark() const { return m_prefersDark; }
    std::optional<double> textScale() const { return m_textScale; }

    // For tests and other sources: what a portal would report.
    void setPrefersDark(std::optional<bool> dark);
    void setTextScale(std::optional<double> scale);

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 none.
    static std::optional<bool> prefersDarkFromColorScheme(const QVariant& value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(const QString& group, const QString& key, const QVariant& value);
    void read(const QString& group, const QString& key);

    std::optional<bool> m_prefersDark;
    std::optional<double> m_textScale;
};
