/*
 * Checks the models behind the application frame: toasts, the overlay panel, link opening, the
 * theme, window size and placement, and the router. Most waiting runs on a manual clock that the
 * test moves by exact steps, while the overlay panel uses real time and is watched with waitUntil.
 * Events fired on the bus reach their listeners through the event loop, so a test has to let the
 * loop run before it counts them. The current language is shared by the whole program, so a test
 * that changes it sets it back.
 */
#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Texts.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/PlayerGlobals.h"
#include "playback/SleepTimer.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "preferences/ServerList.h"
#include "shell/AppFrame.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/Theme.h"
#include "shell/Toasts.h"
#include "support/FakeLinkOpener.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Toasts.

TEST(Toasts, FailureWithoutTextShowsTheDefaultOfTheLanguage)
{
    // Timers run on this clock, so no toast expires while the test reads the rows: time stands
    // still until advance is called.
    ManualScheduler clock;
    Toasts toasts(clock);
    setCurrentLanguage(AppLanguage::english);
    toasts.showFailureToast();
    setCurrentLanguage(AppLanguage::chinese);
    toasts.showFailureToast();
    // The text is chosen when the toast is made. Back in English, the second row still reads
    // Chinese.
    setCurrentLanguage(AppLanguage::english);
    ASSERT_EQ(toasts.rowCount(), 2);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::TextRole).toString(), u"Unknown Error"_s);
    EXPECT_EQ(toasts.data(toasts.index(1), Toasts::TextRole).toString(), u"未知错误"_s);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::ColorRole).value<QColor>(), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(toastColor(1), QColor::fromRgba(0xFF2196F3));
    // A kind that does not exist gets the same colour as kind 1 instead of an invalid one.
    EXPECT_EQ(toastColor(42), QColor::fromRgba(0xFF2196F3));
}

// There is one text toast at a time. A new text takes its place and starts the two seconds again:
// the last call comes at 1000 ms, so the toast is still there at 2999 and gone at 3000.
TEST(Toasts, TextToastIsReplacedInPlaceAndGoesTwoSecondsAfterTheLastCall)
{
    ManualScheduler clock;
    Toasts toasts(clock);
    QSignalSpy changed(&toasts, &Toasts::textToastChanged);
    toasts.showSuccessToast(u"Saved"_s);
    toasts.showTextToast(u"one"_s);
    // The coloured toast goes first.
    EXPECT_EQ(toasts.rowCount(), 0);
    // Without the restart the first text would end at 2000 ms, in the middle of the wait for the
    // third.
    clock.advance(500);
    toasts.showTextToast(u"two"_s);
    clock.advance(500);
    toasts.showTextToast(u"three"_s);
    EXPECT_TRUE(toasts.textToastVisible());
    EXPECT_EQ(toasts.textToast(), u"three"_s);
    clock.advance(1999);
    EXPECT_TRUE(toasts.textToastVisible());
    clock.advance(1);
    EXPECT_FALSE(toasts.textToastVisible());
    // Three texts and one dismissal.
    EXPECT_EQ(changed.count(), 4);
    // The success toast removed at the beginning has left no timer behind either.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// Kind toasts are stacked up to a limit. With five warnings 0 to 4 the oldest two are dropped, so
// the first row left is "2" and the limit is three.
TEST(Toasts, KindToastsExpireAndLoadingShowsItsProgress)
{
    ManualScheduler clock;
    Toasts toasts(clock);
    for (int i = 0; i < 5; ++i)
        toasts.showWarningToast(QString::number(i));
    EXPECT_EQ(toasts.rowCount(), Toasts::maxKindToasts);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::TextRole).toString(), u"2"_s);
    clock.advance(Toasts::kindToastTime);
    EXPECT_EQ(toasts.rowCount(), 0);

    QSignalSpy loading(&toasts, &Toasts::loadingChanged);
    // Hiding when no loading is shown sends no signal, so callers can hide without asking first.
    toasts.hideLoading();
    EXPECT_EQ(loading.count(), 0);
    setCurrentLanguage(AppLanguage::english);
    // No message means the default text of the language; the progress is given as a fraction.
    toasts.showLoading(std::nullopt, 0.5);
    EXPECT_EQ(toasts.loadingMessage(), u"Loading..."_s);
    EXPECT_EQ(toasts.loadingProgress(), 0.5);
    // Without a progress the value is negative, which tells an unknown progress from one of 0. The
    // 0.5 of the call before is not carried over.
    toasts.showLoading(u"Syncing"_s);
    EXPECT_LT(toasts.loadingProgress(), 0);
    // The hooks work on the same Toasts object: dismissing through them ends the loading shown
    // directly above.
    ShellLibraryHooks hooks(toasts);
    hooks.dismissLoading();
    EXPECT_FALSE(toasts.loadingVisible());
    hooks.showTextToast(u"from the library"_s);
    EXPECT_EQ(toasts.textToast(), u"from the library"_s);
}

// The overlay panel host.

namespace {

// The name becomes the file name of the URL, and the tests compare that file name to see which
// panel is on screen.
OverlayPanelViewModel::Content someContent(const QString& name)
{
    OverlayPanelViewModel::Content content;
    content.url = QUrl(u"qrc:/Tolvane/"_s + name + u".qml"_s);
    return content;
}

// Keeps done apart from the value, because a panel closed without a result also has an empty value
// and would look like one that is still open.
template<typename T> struct Outcome
{
    bool done = false;
    T value {};
};

using PanelOutcome = std::shared_ptr<Outcome<std::optional<QVariant>>>;

// Shared by the test and the recording coroutine, so whichever ends last frees it.
PanelOutcome outcome()
{
    return std::make_shared<Outcome<std::optional<QVariant>>>();
}

// Holds the outcome shared: a panel still open when a test ends resolves later.
QCoro::Task<void> record(QCoro::Task<std::optional<QVariant>> task, PanelOutcome out)
{
    auto value = co_await std::move(task);
    out->value = std::move(value);
    // Set after the value, so a test that sees done can read the value.
    out->done = true;
}

} // namespace

// showPanel ends when its panel is told to go, and hidePanel ends when the fade is over. The
// caller therefore has its result while the panel is still present but no longer showing.
TEST(OverlayPanel, ShowsOnePanelAndResolvesWithTheHideResult)
{
    OverlayPanelViewModel panel;
    QSignalSpy changed(&panel, &OverlayPanelViewModel::changed);
    auto first = outcome();
    // The panel is up as soon as this call returns, because a QCoro task runs until it first has
    // to wait. The task is kept in a variable while the panel is open.
    auto running = record(panel.showPanel(someContent(u"A"_s), true), first);
    EXPECT_TRUE(panel.isPresent());
    EXPECT_TRUE(panel.isShowing());
    EXPECT_TRUE(panel.asDialog());
    // The value given here is what the task of showPanel returns.
    auto hide = panel.hidePanel(QVariant(true));
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    ASSERT_TRUE(first->value.has_value());
    EXPECT_TRUE(first->value->toBool());
    // Fading out: still present until the switch time has passed.
    EXPECT_TRUE(panel.isPresent());
    EXPECT_FALSE(panel.isShowing());
    // Waiting for the hide to end covers the fade. After it both the panel and its content are
    // gone.
    runTask(std::move(hide));
    EXPECT_FALSE(panel.isPresent());
    EXPECT_FALSE(panel.hasContent());

    // Hiding with nothing shown notifies twice and completes nothing.
    changed.clear();
    runTask(panel.hidePanel());
    // Both steps of a hide, the start of the fade and its end, notify even when there was nothing
    // to fade.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(panel.isPresent());
}

// Three shows in a row. A gives its answer at once but stays on screen until the switch ends, B is
// replaced while it waits for its turn, and C is the one that appears.
TEST(OverlayPanel, AReplacedPanelResolvesWithNothingAndTheNewOneFollowsAfterTheSwitch)
{
    OverlayPanelViewModel panel;
    auto a = outcome(), b = outcome(), c = outcome();
    auto showA = record(panel.showPanel(someContent(u"A"_s)), a);
    QElapsedTimer clock;
    // Started just before B is asked for, so it measures the time since the switch began.
    clock.start();
    auto showB = record(panel.showPanel(someContent(u"B"_s)), b);
    // A's caller learns at once that its panel is gone, long before the switch ends.
    ASSERT_TRUE(waitUntil([&] { return a->done; }));
    // Well below the 190 ms checked further down, so the answer cannot have waited for the switch.
    EXPECT_LT(clock.elapsed(), 150);
    EXPECT_FALSE(a->value.has_value());
    // The content still belongs to A during the switch, even though its caller has been answered.
    EXPECT_EQ(panel.contentUrl().fileName(), u"A.qml"_s);
    // A third call inside the switch: B is never shown and its caller is not left waiting.
    auto showC = record(panel.showPanel(someContent(u"C"_s)), c);
    ASSERT_TRUE(waitUntil([&] { return b->done; }));
    EXPECT_FALSE(b->value.has_value());
    ASSERT_TRUE(waitUntil([&] { return panel.contentUrl().fileName() == u"C.qml"_s; }));
    // C cannot appear before the switch time is over; asking for it in the middle does not cut the
    // wait short.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_TRUE(panel.isShowing());
    EXPECT_FALSE(c->done);
    // close answers the caller of C without a value, unlike a hidePanel that was given one.
    panel.close();
    ASSERT_TRUE(waitUntil([&] { return c->done; }));
    EXPECT_FALSE(c->value.has_value());
}

// The hide of A is still running when B is asked for. The end of that hide must not clear the
// panel that has taken over.
TEST(OverlayPanel, AShowDuringTheFadeOutStaysOnScreen)
{
    OverlayPanelViewModel panel;
    auto a = outcome(), b = outcome();
    auto showA = record(panel.showPanel(someContent(u"A"_s)), a);
    auto hide = panel.hidePanel();
    // Real time, and short enough to land inside the fade.
    runTask(QCoro::sleepFor(50ms));
    auto showB = record(panel.showPanel(someContent(u"B"_s)), b);
    runTask(std::move(hide));
    ASSERT_TRUE(waitUntil([&] { return panel.contentUrl().fileName() == u"B.qml"_s && panel.isShowing(); }));
    // Waits on after B is visible, so a late step of the old hide would have had time to remove
    // it.
    runTask(QCoro::sleepFor(250ms));
    EXPECT_TRUE(panel.isPresent());
    EXPECT_EQ(panel.contentUrl().fileName(), u"B.qml"_s);
    // B is still open when the test ends. Its outcome is shared, so it can be filled in when the
    // panel is destroyed.
    EXPECT_FALSE(b->done);
}

// Destroying the host has to end the waiting task, or the caller would hang on a panel that no
// longer exists. The value is not looked at, just that an answer comes.
TEST(OverlayPanel, AHostThatGoesResolvesItsPanel)
{
    auto a = outcome();
    auto panel = std::make_unique<OverlayPanelViewModel>();
    auto show = record(panel->showPanel(someContent(u"A"_s)), a);
    panel.reset();
    EXPECT_TRUE(waitUntil([&] { return a->done; }));
}

// A dialog form needs both the wish for a dialog and a window wider than it is high. Dragging adds
// the movement to the offset but does not go below 0, so the sheet cannot be pulled above its
// resting place.
TEST(OverlayPanel, DragsAndFormsAreDecidedByTheRules)
{
    EXPECT_TRUE(OverlayPanelViewModel::useDialogForm(true, 1000, 600));
    // A portrait window shows even a dialog as a bottom sheet.
    EXPECT_FALSE(OverlayPanelViewModel::useDialogForm(true, 500, 900));
    EXPECT_FALSE(OverlayPanelViewModel::useDialogForm(false, 1000, 600));
    // 0 - 20 is held at 0, while 30 - 20 = 10 and 30 + 50 = 80 pass unchanged.
    EXPECT_EQ(OverlayPanelViewModel::draggedOffset(0, -20), 0);
    EXPECT_EQ(OverlayPanelViewModel::draggedOffset(30, -20), 10);
    EXPECT_EQ(OverlayPanelViewModel::draggedOffset(30, 50), 80);
    // Distance or speed is enough to dismiss: an offset of 80 with little speed stays, 120 at rest
    // goes, and 10 goes with a downward speed of 600. An upward speed does not dismiss, however
    // high it is.
    EXPECT_FALSE(OverlayPanelViewModel::dismissesOnRelease(80, 10));
    EXPECT_TRUE(OverlayPanelViewModel::dismissesOnRelease(120, 0));
    EXPECT_TRUE(OverlayPanelViewModel::dismissesOnRelease(10, 600));
    EXPECT_FALSE(OverlayPanelViewModel::dismissesOnRelease(10, -900));
}

// Links.

TEST(OpenLink, OpensOnlyWebAndMailAddresses)
{
    ManualScheduler clock;
    Toasts toasts(clock);
    FakeLinkOpener launch;
    // A reference, so the sizes below follow the list as the opener adds to it.
    const QList<QUrl>& opened = launch.opened;
    // The address arrives partly encoded. %3A becomes the colon of the scheme and %23 the start of
    // the fragment, while %2F and %26 in the query stay encoded, so the value of x does not change
    // its meaning.
    openLink(u"https%3A//example.org/a?x=%2F%26%23top"_s, &toasts, launch);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded), u"https://example.org/a?x=%2F%26#top"_s);
    openLink(u"mailto:someone@example.org"_s, &toasts, launch);
    EXPECT_EQ(opened.size(), 2);
    for (const QString& refused : { u"file:///etc/passwd"_s, u"javascript:alert(1)"_s, u"ftp://example.org"_s,
             u"not a url"_s, u"http://"_s, u""_s }) {
        // None of these reaches the opener: the first three have another scheme, and the others
        // are no address, have no host or are empty.
        openLink(refused, &toasts, launch);
    }
    EXPECT_EQ(opened.size(), 2);
    // Six refusals meet the limit of the toast list, so it is full and not six rows long.
    EXPECT_EQ(toasts.rowCount(), Toasts::maxKindToasts);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::KindRole).toInt(), static_cast<int>(ToastKind::warning));
}

// Theme.

TEST(Theme, AppliedThemeClosesNowPlayingAndIsAnnouncedHalfASecondLater)
{
    EventBus bus;
    ManualScheduler clock;
    ThemeSelectionHolder state(ThemeSelection {});
    FlagNotifier nowPlaying(true);
    std::optional<quint32> stored;
    // The theme asks for the stored colour through this function, so it sees later changes of the
    // variable.
    Theme theme(state, bus, clock, [&] { return stored; });
    theme.setNowPlayingFlag(&nowPlaying);
    int applied = 0;
    auto sub = bus.on<ThemeChangedEvent>([&](const ThemeChangedEvent&) { ++applied; });
    theme.apply(QColor::fromRgba(0xFF6750A4), u"light"_s);
    EXPECT_FALSE(nowPlaying.value());
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(theme.primary(), QColor::fromRgba(tonalSpotScheme(0xFF6750A4, false).argb(ColorRole::primary)));
    clock.advance(499);
    // Lets the event loop run before the count is checked; an event fired too early would
    // otherwise still be on its way and go unseen.
    waitUntil([] { return false; }, 20ms);
    EXPECT_EQ(applied, 0);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return applied == 1; }));
}

// The background stays the same whatever the seed: black in the dark scheme and 0xFFF2F2F7 in the
// light one. The seed affects the other colours, and the rest of the test shows where it comes
// from.
TEST(Theme, PageBackgroundsAreFixedAndSchemesFollowTheSeedOrTheAccent)
{
    EventBus bus;
    ManualScheduler clock;
    ThemeSelectionHolder state(ThemeSelection { 0xFF4CAF50, ThemeMode::dark });
    std::optional<quint32> stored;
    Theme theme(state, bus, clock, [&] { return stored; });
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(theme.background(), QColor::fromRgba(0xFF000000));
    EXPECT_EQ(theme.lightTheme(0xFF4CAF50).argb(ColorRole::background), 0xFFF2F2F7);
    // Without an accent and a stored colour the seed itself is used.
    EXPECT_EQ(theme.generationSeed(false, ThemeSelection::defaultPrimaryColor),
        harmonizeColor(ThemeSelection::defaultPrimaryColor, 0xFF4CAF50));
    // Asked with the selected colour itself, the seed comes back unchanged.
    EXPECT_EQ(theme.generationSeed(true, 0xFF4CAF50), 0xFF4CAF50u);
    // An accent counts only while no primary colour is stored.
    ColorScheme light = tonalSpotScheme(0xFFE91E63, false);
    ColorScheme dark = tonalSpotScheme(0xFFE91E63, true);
    theme.setAccentSchemes(light, dark);
    // With an accent the colour passed in no longer matters: the primary of the light or the dark
    // accent scheme is used, depending on the first argument.
    EXPECT_EQ(theme.generationSeed(false, 0xFF4CAF50), light.argb(ColorRole::primary));
    EXPECT_EQ(theme.generationSeed(true, 0xFF4CAF50), dark.argb(ColorRole::primary));
    // Takes effect without telling the theme, since it asks for the stored colour on each call.
    // The accent is still set but now gives way.
    stored = 0xFF4CAF50;
    EXPECT_EQ(theme.generationSeed(true, 0xFF4CAF50), 0xFF4CAF50u);
}

// In system mode the palette decides until a desktop preference is known, and after that the
// preference does.
TEST(Theme, SystemModeFollowsTheDesktopAndTextScaleIsCapped)
{
    EventBus bus;
    ManualScheduler clock;
    ThemeSelectionHolder state(ThemeSelection { ThemeSelection::defaultPrimaryColor, ThemeMode::system });
    Theme theme(state, bus, clock, [] { return std::nullopt; });
    bool paletteDark = true;
    theme.setPaletteIsDark([&] { return paletteDark; });
    EXPECT_TRUE(theme.isDark());
    DesktopAppearance desktop;
    theme.setDesktopAppearance(&desktop);
    QSignalSpy changed(&theme, &Theme::themeChanged);
    // The palette still says dark here, so the light result comes from the desktop.
    desktop.setPrefersDark(false);
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(DesktopAppearance::prefersDarkFromColorScheme(1u), std::optional<bool>(true));
    EXPECT_EQ(DesktopAppearance::prefersDarkFromColorScheme(2u), std::optional<bool>(false));
    // 0 stands for no preference and becomes nullopt, which is not the same as a wish for light.
    EXPECT_EQ(DesktopAppearance::prefersDarkFromColorScheme(0u), std::nullopt);
    // A scale above 1 is cut to 1.0, while a smaller one such as 0.85 is used as it is.
    desktop.setTextScale(1.3);
    EXPECT_EQ(theme.textScale(), 1.0);
    desktop.setTextScale(0.85);
    EXPECT_EQ(theme.textScale(), 0.85);
    EXPECT_EQ(capTextScale(1.0), 1.0);
}

// The frame's view models.

TEST(FrameViewModels, ScreenLayoutOrientationAndWidth)
{
    struct Case
    {
        double w, h;
        bool landscape, wide;
    };
    // Landscape needs a width greater than the height, so the square does not count. Wide goes by
    // the shorter side: 900 x 500 is not wide, although 700 x 900 is, and 1000 x 600 with its 600
    // still is.
    for (const Case c : { Case { 800, 800, false, true }, Case { 1000, 600, true, true },
             Case { 700, 900, false, true }, Case { 500, 900, false, false }, Case { 900, 500, true, false } }) {
        ScreenLayoutViewModel layout;
        layout.reportSize(c.w, c.h);
        EXPECT_EQ(layout.isLandscape(), c.landscape) << c.w << "x" << c.h;
        EXPECT_EQ(layout.isWide(), c.wide) << c.w << "x" << c.h;
    }
    ScreenLayoutViewModel layout;
    QSignalSpy changed(&layout, &ScreenLayoutViewModel::changed);
    layout.reportSize(1000, 600);
    layout.reportSize(1200, 700);
    // The first report changes the answers and notifies. The second is a new size with the same
    // two answers and stays silent.
    EXPECT_EQ(changed.count(), 1);
}

// Three small models share this test because each of them is fed directly through its functions,
// without waiting for the bus.
TEST(FrameViewModels, BadgeUpdateAndPlaylists)
{
    EventBus bus;
    DownloadBadgeViewModel badge(bus);
    const auto task = [](BackgroundTaskType kind, bool running, int count) {
        BackgroundTaskEvent event;
        event.kind = kind;
        event.running = running;
        event.count = count;
        return event;
    };
    badge.apply(task(BackgroundTaskType::downloadAudio, true, 3));
    EXPECT_EQ(badge.runningDownloads(), 3);
    // Another kind of task does not touch the badge, whatever count it carries.
    badge.apply(task(BackgroundTaskType::connectServer, true, 9));
    EXPECT_EQ(badge.runningDownloads(), 3);
    // A download task that has ended sets the badge to 0 even though the event still carries 5.
    badge.apply(task(BackgroundTaskType::downloadAudio, false, 5));
    EXPECT_EQ(badge.runningDownloads(), 0);

    const UpdateInfo latest { u"2.0"_s, 12, {}, {} };
    // The build number 12 is compared with the running one: 11 is older, 12 is the same. A build
    // of 0 or a text that is no number offers no update, so a development build is not asked to
    // update.
    EXPECT_TRUE(isUpdateAvailable(latest, u"11"_s));
    EXPECT_FALSE(isUpdateAvailable(latest, u"12"_s));
    EXPECT_FALSE(isUpdateAvailable(latest, u"0"_s));
    EXPECT_FALSE(isUpdateAvailable(latest, u"dev"_s));
    EXPECT_FALSE(isUpdateAvailable(std::nullopt, u"11"_s));

    PlaylistsViewModel playlists(bus, {});
    auto make = [](const QString& id, const QString& name) {
        auto p = std::make_shared<LibraryPlaylist>();
        p->id = id;
        p->name = name;
        return p;
    };
    // apply merges by id. A playlist already known is taken out and put at the end with its new
    // data, so [1], [1, 2] becomes [2, 1 renamed] and the count stays at 2.
    playlists.apply({ make(u"1"_s, u"One"_s) });
    playlists.apply({ make(u"2"_s, u"Two"_s) });
    playlists.apply({ make(u"1"_s, u"One renamed"_s) });
    ASSERT_EQ(playlists.count(), 2);
    EXPECT_EQ(playlists.playlists().at(0)->id, u"2"_s);
    EXPECT_EQ(playlists.playlists().at(1)->name, u"One renamed"_s);
}

TEST(FrameViewModels, WindowSizeIsSavedOnceAfterTheLastResize)
{
    EventBus bus;
    ManualScheduler clock;
    AppFrame frame(bus, clock, {}, ServerList::none(), {});
    // Without settings nothing is written; the debounce is what is checked here.
    for (int i = 0; i < 10; ++i) {
        // Each resize restarts the wait. Ten of them, 100 ms apart, leave one timer.
        frame.windowResized(800 + i, 600);
        clock.advance(100);
    }
    EXPECT_EQ(clock.pendingCount(), 1u);
    // 100 ms have passed since the last resize, so this brings the wait to 500 ms and the timer
    // has fired.
    clock.advance(400);
    EXPECT_EQ(clock.pendingCount(), 0u);
    // Lazily made, once each.
    EXPECT_EQ(frame.overlayPanel(), frame.overlayPanel());
    // With no server in the list the frame starts with the connect page.
    EXPECT_TRUE(frame.serverPresence()->showConnectPage());
}

// The custom background is told again when the theme settings are saved or a
// theme is applied, not when another settings group is.
TEST(FrameViewModels, TheCustomBackgroundFollowsTheThemeSettings)
{
    EventBus bus;
    Shell::Parts parts;
    parts.bus = &bus;
    // The shell is built with nothing but a bus, which is enough for the forwarding checked here.
    Shell shell(std::move(parts));
    QSignalSpy told(&shell, &Shell::customBackgroundChanged);
    bus.fire(SettingsChangedEvent { u"player_settings"_s });
    // The group name inside the event decides: the player settings sent just before lead to no
    // signal of their own.
    bus.fire(SettingsChangedEvent { u"theme_settings"_s });
    ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
    bus.fire(ThemeAppliedEvent {});
    ASSERT_TRUE(waitUntil([&] { return told.count() == 2; }));
}

// The song sheet and the settings read one sleep timer: that of the players
// bound with setPlayers, idle while none are.
TEST(FrameViewModels, TheSleepTimerIsThatOfTheBoundPlayers)
{
    EventBus bus;
    Shell::Parts parts;
    parts.bus = &bus;
    Shell shell(std::move(parts));
    // Taken before any players are bound. The same object is used throughout and looks up the
    // bound players each time it is asked, so the reference does not have to be fetched again
    // after setPlayers.
    SleepTimerControl& timer = shell.sleepTimer();
    PlayerGlobals players(bus);
    players.sleepTimer().startSleepTimer(std::chrono::minutes(65));
    EXPECT_FALSE(timer.isRunning()) << "no players bound yet";
    EXPECT_EQ(timer.remainingClock(), std::nullopt);

    shell.setPlayers(&players);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.remainingClock(), players.sleepTimer().sleepTimerRemainingClock());
    EXPECT_FALSE(timer.remainingText().isEmpty());
    // Cancelling through the shell reaches the timer of the players; there is no second copy that
    // could go on running.
    timer.cancelSleepTimer();
    EXPECT_FALSE(players.sleepTimer().isRunning());

    players.sleepTimer().startSleepTimer(std::chrono::minutes(5));
    // The timer of the players keeps running, but the shell no longer reads it and reports idle
    // with an empty text. It also leaves the shell without a pointer to players, which is
    // destroyed before the shell when the test ends.
    shell.setPlayers(nullptr);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.remainingText(), QString());
}

TEST(FrameViewModels, TheSavedWindowSizeOpensNeverBelowTheMinimum)
{
    struct Case
    {
        std::optional<double> width;
        std::optional<double> height;
        QSize opened;
    };
    // Each side is rounded and then raised to its minimum by itself, 1000 for the width and 600
    // for the height: 1399.6 x 900.4 opens as 1400 x 900, and 1200 x -5 as 1200 x 600. NaN needs a
    // row because comparisons with it are false, so a simple minimum check could let it through.
    const Case cases[] = {
        { std::nullopt, std::nullopt, { 1000, 600 } },
        { 1400, 900, { 1400, 900 } },
        { 1399.6, 900.4, { 1400, 900 } },
        // Saved where the window manager ignored the minimum, or edited by hand.
        { 600, 400, { 1000, 600 } },
        { 1200, -5, { 1200, 600 } },
        { std::nan(""), 700, { 1000, 700 } },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        PreferencesStore store(dir.filePath(u"prefs.ini"_s));
        MemoryCredentialStore credentials;
        AppSettings settings(store, credentials);
        settings.windowFrameSettings.width = c.width;
        settings.windowFrameSettings.height = c.height;
        EventBus bus;
        ManualScheduler clock;
        AppFrame frame(bus, clock, ShellServices { .settings = &settings }, ServerList::none(), {});
        EXPECT_EQ(frame.restoredWindowSize(), c.opened) << c.width.value_or(-1) << " x " << c.height.value_or(-1);
        // Showing the window at that size is no resize to save.
        frame.windowResized(c.opened.width(), c.opened.height());
        // The frame knows the size it restored, so the resize reported when the window first
        // appears starts no timer and saves nothing.
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

TEST(WindowPlacement, CentresOnTheAvailableAreaAndKeepsTheTopLeftOnIt)
{
    struct Case
    {
        QRect available;
        QSize size;
        QPoint at;
    };
    // The offset is half of what is left over, added to the corner of the area: (1920 - 1000) / 2
    // = 460 and (1080 - 600) / 2 = 240. On the left screen -1280 + 140 = -1140 and 32 + 196 = 228.
    // A window larger than the area would get a negative offset, -67 for 1500 on 1366, and is put
    // at the corner instead, which keeps its top left in reach.
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, { 1000, 600 }, { 460, 240 } },
        // A panel above and a second screen to the left.
        { { -1280, 32, 1280, 992 }, { 1000, 600 }, { -1140, 228 } },
        { { 0, 0, 800, 600 }, { 1000, 600 }, { 0, 0 } },
        { { 0, 0, 1366, 768 }, { 1500, 900 }, { 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredWindowPosition(c.available, c.size), c.at) << c.available.x() << "," << c.available.y();
}

// The router.

TEST(Router, ReportsEveryNavigationInOrder)
{
    EventBus bus;
    QList<RouteChangedEvent> events;
    auto sub = bus.on<RouteChangedEvent>([&](const RouteChangedEvent& e) { events.append(e); });
    Router router(
        bus, [] { return false; }, [](const QString&) { return false; });
    EXPECT_TRUE(router.go(u"/"_s));
    EXPECT_TRUE(router.push(u"/settings/storage"_s));
    EXPECT_TRUE(router.pushNamed(u"librarySettings"_s, { { u"id"_s, u"s1"_s } }));
    EXPECT_TRUE(router.replace(u"/songs?type=album&id=7"_s));
    router.pop();
    // An unknown location returns false, sends no event and leaves the stack alone, so five events
    // follow from six attempts.
    EXPECT_FALSE(router.push(u"/nowhere"_s));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 5; }));
    EXPECT_EQ(events[0].type, RouteChangedType::didPush);
    EXPECT_EQ(events[0].route.name, u"/"_s);
    EXPECT_FALSE(events[0].previousRoute.has_value());
    // This route has no name, so a listener has to use its location.
    EXPECT_EQ(events[1].route.name, QString());
    EXPECT_EQ(events[1].route.location, u"/settings/storage"_s);
    EXPECT_EQ(events[1].previousRoute->name, u"/"_s);
    // pushNamed fills the id into the path that belongs to the name.
    EXPECT_EQ(events[2].route.location, u"/settings/libraries/s1"_s);
    EXPECT_EQ(events[3].type, RouteChangedType::didReplace);
    EXPECT_EQ(events[3].route.name, u"songs"_s);
    // For a replacement the previous route is the one that was replaced, not the one beneath it.
    EXPECT_EQ(events[3].previousRoute->name, u"librarySettings"_s);
    EXPECT_EQ(events[4].type, RouteChangedType::didPop);
    EXPECT_EQ(events[4].route.name, u"songs"_s);
    // For a pop, route is the page that went and previousRoute the page that is visible again.
    EXPECT_EQ(events[4].previousRoute->location, u"/settings/storage"_s);
    // Three pages were pushed, the replacement kept the number and the pop took one away, which
    // leaves "/" and the storage settings.
    EXPECT_EQ(router.depth(), 2);
    // go clears the stack before it pushes: two pages are left to remove, so two events and then
    // the push bring the total from 5 to 8. The single page left cannot be popped.
    router.go(u"/downloads"_s);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 8; }));
    EXPECT_EQ(events[5].type, RouteChangedType::didRemove);
    EXPECT_EQ(events[7].type, RouteChangedType::didPush);
    EXPECT_EQ(router.depth(), 1);
    EXPECT_FALSE(router.canPop());
}
