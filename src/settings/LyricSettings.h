#pragma once

#include "preferences/PlayerSettings.h"
#include "settings/SettingsScreens.h"
#include "shell/MenuEntriesModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The colours the desktop lyric's Color row offers, two rows of nine.
QList<quint32> desktopLyricPalette();
QString displayTypeLabel(DesktopLyricDisplayType type);

// The lyric settings page: where lyrics show outside the now-playing views
// (the status item, the media controls, the desktop-lyrics overlay) and the
// overlay's look. Every change writes one field and takes effect at once where
// it has a live effect; the sliders' drags are saved once they settle.
class LyricSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsScreens* screens READ screens WRITE setScreens NOTIFY changed)
    Q_PROPERTY(bool statusBarLyric READ statusBarLyric NOTIFY changed)
    Q_PROPERTY(int statusBarWidth READ statusBarWidth NOTIFY changed)
    Q_PROPERTY(bool lockLyric READ lockLyric NOTIFY changed)
    Q_PROPERTY(bool ignoreShortLyrics READ ignoreShortLyrics NOTIFY changed)
    Q_PROPERTY(bool desktopLyric READ desktopLyric NOTIFY changed)
    Q_PROPERTY(int displayType READ displayType NOTIFY changed)
    // The display types by their index (role `label`), and the current one's name.
    Q_PROPERTY(MenuEntriesModel* displayTypeNames READ displayTypeMenu CONSTANT)
    Q_PROPERTY(QString displayTypeName READ displayTypeName NOTIFY changed)
    Q_PROPERTY(double offset READ offset NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    // The colours of the Color row, role `colour`.
    Q_PROPERTY(ListModelBase* palette READ palette CONSTANT)
public:
    // The status item is rebuilt at most this often while its width is dragged.
    static constexpr int widthUpdateMs = 120;
    static constexpr int saveDelayMs = 1000;

    explicit LyricSettingsModel(QObject* parent = nullptr);
    // A save still pending runs now, once: the page is gone, its values are not.
    ~LyricSettingsModel() override;

    SettingsScreens* screens() const { return m_screens; }
    void setScreens(SettingsScreens* screens);
    // For C++ callers without the screens object.
    void setContext(std::shared_ptr<const SettingsContext> context);

    bool statusBarLyric() const;
    int statusBarWidth() const;
    bool lockLyric() const;
    bool ignoreShortLyrics() const;
    bool desktopLyric() const;
    int displayType() const;
    QStringList displayTypeNames() const;
    MenuEntriesModel* displayTypeMenu() const { return m_displayTypeMenu; }
    QString displayTypeName() const { return displayTypeNames().value(displayType()); }
    double offset() const;
    double opacity() const;
    double textSize() const;
    QColor textColor() const;
    ListModelBase* palette() const { return m_palette; }
    bool savePending() const { return m_saveTimer.isActive(); }

    // The page's life: the overlay opens for the preview while it is shown.
    Q_INVOKABLE void pageOpened();
    Q_INVOKABLE void pageClosed();

    Q_INVOKABLE void setStatusBarLyric(bool on);
    // While the width slider is dragged, and when the drag ends.
    Q_INVOKABLE void moveStatusBarWidth(double width);
    Q_INVOKABLE void finishStatusBarWidth();
    Q_INVOKABLE void setLockLyric(bool on);
    Q_INVOKABLE void setIgnoreShortLyrics(bool on);
    Q_INVOKABLE void setDesktopLyric(bool on);
    Q_INVOKABLE void setDisplayType(int index);
    // The Height slider's end: never below the stored offset.
    Q_INVOKABLE double offsetMaximum(double viewHeight) const;
    Q_INVOKABLE void setOffset(double value);
    Q_INVOKABLE void setOpacity(double value);
    Q_INVOKABLE void setTextSize(double value);
    Q_INVOKABLE void setTextColor(int paletteIndex);
    Q_INVOKABLE void resetDesktopLyricStyle();

    void sendOverlayPreview();

Q_SIGNALS:
    void changed();

private:
    PlayerSettings* player() const;
    void savePlayer();
    void scheduleSave();
    void sendWidth();

    QPointer<SettingsScreens> m_screens;
    std::shared_ptr<const SettingsContext> m_context;
    QTimer m_saveTimer;
    QTimer m_widthTimer;
    bool m_open = false;
    MenuEntriesModel* m_displayTypeMenu;
    RowListModel<quint32>* m_palette;
};
