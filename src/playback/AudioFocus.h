#pragma once

#include <QObject>

enum class AudioInterruption { pause, duck, unknown };

// The platform's audio-focus service. The desktop has none that refuses, so
// the shipped one always grants and never interrupts.
class AudioFocus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Playback category, default mode; optionally mixed with other programs' audio.
    virtual void configure(bool mixWithOthers) { m_configured = true, m_mixWithOthers = mixWithOthers; }
    bool isConfigured() const { return m_configured; }
    bool mixesWithOthers() const { return m_mixWithOthers; }
    // False when the platform refuses the focus.
    virtual bool activate() { return true; }

Q_SIGNALS:
    // Both the start and the end of an interruption.
    void interrupted(AudioInterruption kind, bool begins);
    void headphonesUnplugged();

private:
    bool m_configured = false;
    bool m_mixWithOthers = false;
};
