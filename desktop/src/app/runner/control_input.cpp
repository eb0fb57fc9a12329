// The thread "control-input", which reads the control lines of standard input
// for the window thread under the name that its crash reports show.
#include <pthread.h>

#include <system_error>
#include <thread>

#include "kestro/app/crash.h"
#include "kestro/app/runner.h"
#include "kestro/automation.h"

namespace kestro {

bool start_control_input(ControlSender sender, std::function<void()> repaint) {
    try {
        std::thread thread([sender = std::move(sender), repaint = std::move(repaint)]() mutable {
            set_thread_name("control-input");
            pthread_setname_np(pthread_self(), "control-input");
            control_input_reader(std::move(sender), repaint, 0);
        });
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace kestro
