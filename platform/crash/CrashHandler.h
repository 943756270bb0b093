#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The process's own crash handler. Install prepares everything a crash report needs (the report
// folder, an open report file, the formatted annotations, an alternate signal stack), so that the
// signal handler only writes: signal, code, fault address, thread, registers, the return
// addresses of the faulting thread, a window of its stack and /proc/self/maps. The handler then
// wakes the handler program, restores the default action and lets the signal end the process as
// it would have without a handler (same exit status, same core dump).
//
// Report file format, one item per line, '\n'-terminated:
//   veltrane-crash-report 1
//   annotation <key>=<value>          (one per annotation; line breaks in values become blanks)
//   signal <number> <name>
//   code <si_code>
//   address 0x<fault address>
//   pid <process id>
//   thread <thread id> <thread name>
//   register <name> 0x<value>         (the faulting thread's general registers)
//   frame 0x<address>                 (innermost first: the faulting instruction, then return addresses)
//   stack 0x<address> <hex bytes>     (up to 64 bytes a line, from the stack pointer upwards)
//   maps                              (the lines of /proc/self/maps follow)
//   end
// A report that lacks "end" was cut short (a second fault in the handler).
//
// Install, Uninstall and the accessors: one thread at a time, normally the main thread at start
// and at exit; they block and allocate. From Install on, the project's threads get an alternate
// signal stack when they start (platform/threads).
namespace XqPlatform::Crash {

struct Options {
    // Absolute folder of the reports; made with its parents (mode 0700) when missing.
    std::string reportFolder;
    std::vector<std::pair<std::string, std::string>> annotations;
    // Absolute path of the handler program; empty starts none. It is started with
    // "--database=<reportFolder>", "--wake-fd=3" and then `handlerArguments`; fd 3 reads one byte
    // per crash and reaches its end when this process has gone. Started again when it exits.
    std::string handlerProgram;
    std::vector<std::string> handlerArguments;
    // Bytes of the faulting thread's stack written into the report.
    std::size_t stackWindowBytes = 16384;
    // When not empty, the signal handler says on standard error, once the report is written:
    //   <announceAs>: crashed with <signal name>; crash report written to <report file>
    // followed, when `completedExtension` is given, by "; the crash handler completes it as
    // <file name with that extension>".
    std::string announceAs;
    std::string completedExtension;
    // Called by the signal handler after the signal line (tests fault in it); null in the product.
    void (*whileReporting)() = nullptr;
};

// Makes the report folder and its missing parents with mode 0700; true when it is then a folder
// of ours, closed to others, that takes new files.
bool MakeReportFolder(const std::string& path);

// The signals the handler takes.
const std::vector<int>& HandledSignals();

// Installs the handler for the whole process. False, with nothing installed, when the report
// folder cannot be made or opened, the report file cannot be created, or a handler is already
// installed.
bool Install(const Options& options);
// Restores the signal actions found at Install, ends the handler program (after it has seen the
// end of fd 3) and removes the unused report file. Nothing when not installed.
void Uninstall();
bool IsInstalled();

// The report file a crash of this process would fill; empty when not installed.
std::string PreparedReportFile();
// The handler program's current process, 0 while none runs.
pid_t HandlerProcess();
// How often the handler program was started since Install.
int HandlerStarts();

// ---- for the handler program ----

enum class Wake { Crash, Ended, Failed };
// Blocks until the process behind `fd` (the handler program's fd 3) reports a crash or has gone.
Wake WaitForWake(int fd);
// Whether a process of that id still exists.
bool ProcessExists(pid_t pid);
// Writes `content` to `path` through a new file (O_EXCL, mode 0600) in the same folder that is
// then renamed over it, so the file is never seen half written. False on any failure.
bool WritePrivateFile(const std::string& path, const std::string& content);

} // namespace XqPlatform::Crash
