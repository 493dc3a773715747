import QtQuick
import Tolvane

// The kind of feedback, then a mail to the feedback address or the project's
// page. From the third press of "Send by Email" without a type the frame also
// offers the latest log.
SettingsScreenPage {
    id: page
    objectName: "feedbackSettingsPage"
    pageName: "feedback"

    readonly property bool showsLogAction: model !== null && model.extras.showLogAction === true
    desktopActions: showsLogAction
        ? [{ label: qsTr("Latest Log"), icon: "≡", action: () => page.model.act("latestLog") }]
        : []
}
