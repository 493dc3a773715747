import QtQuick
import QtQuick.Controls
import Tolvane

// The pages of the router. Every page but now-playing appears without a transition.
StackView {
    id: stack

    function operation(animated) {
        return animated ? StackView.PushTransition : StackView.Immediate
    }

    Connections {
        target: Shell.router

        function onPagePushed(page, properties, animated) {
            stack.push(page, properties, stack.operation(animated))
        }
        function onPagePopped(animated) {
            stack.pop(animated ? StackView.PopTransition : StackView.Immediate)
        }
        function onPageReplaced(page, properties, animated) {
            stack.replace(page, properties, stack.operation(animated))
        }
        function onStackCleared() {
            stack.clear(StackView.Immediate)
        }
    }
}
