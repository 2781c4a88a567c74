// A process whose children save two projects into one folder, one after the
// other, through the application's own save commands, until they are killed.
// killed_save_test.cpp kills them mid-save.
//
//   save_loop_child <target> <folder A> <folder B>
//
// Commands, one byte each on the standard input:
//   'a', 'b'  start a saver (a forked child: no process start per round) that
//             saves A first or B first;
//   'k'       kill the saver with SIGKILL and wait for it; answers 'K', or
//             'E' when it had ended by itself (a failed save, on stderr).
// A saver loads A as Open does and B as the loader reads it, writes 'r' once
// both are loaded and 's' after every finished save. A is saved as Save As
// does (from its own folder, so its media are copied), B as the Save command
// does (into the folder the project already has).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/project/project_folder_read.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/project_commands/project_save_commands.h"

namespace {

void signal_parent(char what) {
    if (::write(STDOUT_FILENO, &what, 1) != 1) std::_Exit(3);
}

int save_in_a_loop(const std::string& target, const std::string& folder_a, const std::string& folder_b,
                   bool a_first) {
    velmora::DawApp app;
    if (auto loaded = load_project_folder(app, folder_a); !loaded) {
        std::cerr << "loading " << folder_a << ": " << loaded.error() << "\n";
        return 1;
    }
    const velmora::ProjectState project_a = app.project;
    auto project_b = velmora::read_project_folder(folder_b);
    if (!project_b) {
        std::cerr << "loading " << folder_b << ": " << project_b.error() << "\n";
        return 1;
    }
    signal_parent('r');
    for (bool next_is_a = a_first;; next_is_a = !next_is_a) {
        velmora::Result<void> saved;
        if (next_is_a) {
            app.project = project_a;
            app.project_path = folder_a;
            saved = save_project_to_folder(app, target);
        } else {
            app.project = project_b->project;
            app.project_path = target;
            saved = save_project_command(app);
        }
        if (!saved) {
            std::cerr << "saving: " << saved.error() << "\n";
            return 1;
        }
        signal_parent('s');
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: save_loop_child <target> <folder A> <folder B>\n";
        return 2;
    }
    pid_t saver = -1;
    auto end_saver = [&] {
        ::kill(saver, SIGKILL);
        int status = 0;
        while (::waitpid(saver, &status, 0) < 0 && errno == EINTR) {
        }
        saver = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    char command = 0;
    while (::read(STDIN_FILENO, &command, 1) == 1) {
        if ((command == 'a' || command == 'b') && saver < 0) {
            // Forked before this process made any thread, so the child is whole.
            saver = ::fork();
            if (saver == 0) std::_Exit(save_in_a_loop(argv[1], argv[2], argv[3], command == 'a'));
            if (saver < 0) return 1;
        } else if (command == 'k' && saver > 0) {
            signal_parent(end_saver() ? 'K' : 'E');
        }
    }
    if (saver > 0) end_saver();
    return 0;
}
