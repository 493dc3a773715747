#pragma once

#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/NowPlayingRules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class NowPlaying;

// The now-playing panel of the desktop frame: whether its cover area shows
// the suggestions, its own cover rotation and blurred cover, and its share of
// the keep-screen-on lock, taken when it opens (if the settings ask for it)
// and given back when it closes.
class NowPlayingPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the now-playing services")
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(bool showSuggestions READ showSuggestions WRITE setShowSuggestions NOTIFY showSuggestionsChanged)
    Q_PROPERTY(int rotation READ rotation NOTIFY rotationChanged)
    Q_PROPERTY(BlurredCoverModel* blurredCover READ blurredCover CONSTANT)
public:
    explicit NowPlayingPanelModel(NowPlaying& services, QObject* parent = nullptr);
    ~NowPlayingPanelModel() override;

    bool open() const;
    bool showSuggestions() const { return m_showSuggestions; }
    void setShowSuggestions(bool show);
    int rotation() const { return int(m_rotation); }
    BlurredCoverModel* blurredCover() const { return m_blurredCover.get(); }
    bool holdsScreenOn() const { return m_holdsScreen; }
    Q_INVOKABLE void close();
    void updateRotation();

Q_SIGNALS:
    void openChanged();
    void showSuggestionsChanged();
    void rotationChanged();

private:
    void openOrClosed();

    NowPlaying& m_services;
    std::unique_ptr<BlurredCoverModel> m_blurredCover;
    bool m_showSuggestions = false;
    bool m_holdsScreen = false;
    RotationStep m_rotation = RotationStep::hold;
};
