// Starting a program with an argument vector, never through a shell, and
// waiting for its end. The program sees none of this process's descriptors
// (beyond standard input, output and error), an empty signal mask and
// SIGPIPE at its default.
//
//     TProgramRun Run = RunProgramAndWait({ "gsettings", "get", "org.mate.background", "picture-filename" }, 1 << 20);
//     if (Run.Exited && Run.ExitCode == 0)
//         Use(Run.Output);
//
// A modal wait passes an idle step (pumping the window messages), called
// before every round of at most 20 ms.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TSpawnSetup {
    // Args[0] looked up in PATH (else a path itself).
    bool SearchPath = true;
    // The folder the program starts in; empty: this process's.
    std::string Directory;
    // Becomes the program's standard output; -1 keeps ours.
    int StandardOutput = -1;
    // Standard input from /dev/null instead of ours.
    bool InputFromNull = false;
    // A process group of its own (led by the child), so that it and what
    // it starts can be ended together.
    bool NewProcessGroup = false;
};

// Starts Args (Args[0] names the program): 0 and the child's id, else the
// errno of the failure (ENOENT for an empty vector). The caller reaps it.
int SpawnProgram(const std::vector<std::string>& Args, const TSpawnSetup& Setup, pid_t& Child);

struct TProgramRun {
    // Started; else Error holds the errno.
    bool Started = false;
    int Error = 0;
    // Ended by exit (not by a signal), with ExitCode.
    bool Exited = false;
    int ExitCode = -1;
    // Its standard output, cut at the limit asked for.
    std::string Output;
};

// Runs Args with its standard input from /dev/null and gathers its
// standard output (at most MaxOutput bytes, the rest read and dropped)
// until the program ends: its end, not its output's, ends the wait, so a
// helper it leaves behind holding the output cannot keep us waiting.
TProgramRun RunProgramAndWait(const std::vector<std::string>& Args, size_t MaxOutput,
    const std::function<void()>& Idle = {}, const std::string& Directory = {});
