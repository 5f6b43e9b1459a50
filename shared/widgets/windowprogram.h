#pragma once
// What every window program of the suite does once its QApplication exists:
// refuses options it does not know, and gives its windows the suite's icon
// and the desktop entry they belong to.
#include "application.h"
#include "commandline.h"

#include <QApplication>

#include <memory>
#include <optional>
#include <utility>

namespace qm::cli {

// Returns the exit code when the program should stop (an answer was given or
// an option refused); `parsed` gets the command line otherwise.
std::optional<int> setUpWindowProgram(const Program &program, Parsed *parsed = nullptr);

// Makes a window and shows it.
template <typename Window, typename... Args>
std::unique_ptr<Window> showWindow(Args &&...args)
{
    auto window = std::make_unique<Window>(std::forward<Args>(args)...);
    window->show();
    return window;
}

// The whole start of a window program: its command line answered or
// refused, the application set up, then `openWindows` makes and shows its
// first window. What it returns (the window, or whatever owns it) lives until
// the program's last window closes.
template <typename OpenWindows>
int runWindowProgram(int argc, char **argv, const Program &program, OpenWindows openWindows)
{
    if (const auto done = answerEarly(argc, argv, program))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = setUpWindowProgram(program))
        return *done;
    [[maybe_unused]] const auto windows = openWindows();
    return app.exec();
}

} // namespace qm::cli
