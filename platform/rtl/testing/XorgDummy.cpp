/*
 * Starts a private Xorg server on the dummy video driver and drives its outputs through the
 * xrandr, xwd and convert tools. The constructor checks that the server, the driver module and
 * xrandr are there, writes a configuration with one start mode into the temporary folder, starts
 * the server and reshapes it with SetMonitors if another size was asked for. SetMonitors gets each
 * monitor's mode from ModeFor, which creates modes and attaches them to outputs on first use. It
 * remembers them in FModes and FOutputModes so xrandr is asked once per mode, then checks the
 * result by reading Monitors back. Started is false whenever FDisplay is empty.
 */
#include "platform/rtl/testing/XorgDummy.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace Testing {

namespace {

namespace fs = std::filesystem;

// The server itself: the /usr/bin/Xorg script would go through the
// set-user-id wrapper, which a user without a console may not pass.
std::string XorgProgram()
{
    // The direct server paths are tried first; only when neither is executable does the search by
    // name decide, and the constructor treats an empty result as the server missing.
    for (const char* Candidate : { "/usr/lib/xorg/Xorg", "/usr/libexec/Xorg" })
        if (::access(Candidate, X_OK) == 0)
            return Candidate;
    return FindTool("Xorg");
}

// True only when the driver module lies in one of these two folders; any other install layout
// counts as missing.
bool HaveDummyDriver()
{
    for (const char* Folder : { "/usr/lib/xorg/modules/drivers", "/usr/lib64/xorg/modules/drivers" })
        if (fs::exists(fs::path(Folder) / "dummy_drv.so"))
            return true;
    return false;
}

// Timings of a mode of Width x Height at about 30 Hz. The dummy driver shows
// nothing, but the server checks the clock of a configured mode against the
// driver's range (11 to 300 MHz: up to 3840 x 2160) and the monitor's;
// modes made through RandR later are not checked.
std::string ModeTimings(Integer Width, Integer Height)
{
    // For the start size 1024 x 768: HTotal 1056, VTotal 776, clock 1056 * 776 * 30 / 1e6 = 24.58
    // MHz, giving "24.58 1024 1032 1040 1056 768 770 772 776". At 3840 x 2160 it is 3872 * 2168 *
    // 30 / 1e6 = 251.83 MHz, still inside the driver's range.
    const Integer HTotal = Width + 32, VTotal = Height + 8;
    double Clock = double(HTotal) * double(VTotal) * 30 / 1e6;
    // Small modes would fall under the driver's lower clock limit, so the clock is raised to 12
    // MHz, which only raises the refresh. For example, 320 x 200 gives 352 * 208 * 30 / 1e6 =
    // 2.20, so 12.00 is written.
    Clock = std::max(Clock, 12.0);
    std::ostringstream Line;
    // Fixed notation with two decimals, so the clock always prints like 24.58 and never in
    // exponent form.
    Line.precision(2);
    Line << std::fixed << Clock << ' ' << Width << ' ' << Width + 8 << ' ' << Width + 16 << ' ' << HTotal << ' '
         << Height << ' ' << Height + 2 << ' ' << Height + 4 << ' ' << VTotal;
    return Line.str();
}

std::string ModeName(Integer Width, Integer Height)
{
    // 1024 x 768 gives "1024x768q"; the same name goes into the configuration, into --newmode and
    // into FModes, so all three must agree.
    return std::to_string(Width) + "x" + std::to_string(Height) + "q";
}

// Room for the largest screen the tests lay out: two 3840 x 2160 monitors
// side by side or one above the other, and more (KiB).
constexpr Integer VideoRamKiB = 262144;

// The server starts with one monitor of this size; another is set with
// RandR once it runs.
constexpr Integer StartWidth = 1024, StartHeight = 768;

// Input device and GPU hot-plugging are off, and there is one dummy device with the video RAM
// above. The monitor's sync ranges are wide enough for the start mode's clock, and a depth-24
// screen starts in that mode.
std::string Configuration()
{
    const std::string Mode = ModeName(StartWidth, StartHeight);
    std::ostringstream C;
    C << "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"AutoAddGPU\" \"false\"\n"
         "  Option \"AutoBindGPU\" \"false\"\n"
         "  Option \"DontVTSwitch\" \"true\"\n"
         "EndSection\n"
         "Section \"ServerLayout\"\n"
         "  Identifier \"layout\"\n"
         "  Screen \"screen\"\n"
         "EndSection\n"
         "Section \"Device\"\n"
         "  Identifier \"dummy\"\n"
         "  Driver \"dummy\"\n"
         "  VideoRam "
      << VideoRamKiB
      << "\n"
         "EndSection\n"
         "Section \"Monitor\"\n"
         "  Identifier \"monitor\"\n"
         "  HorizSync 5.0-1000.0\n"
         "  VertRefresh 5.0-200.0\n"
         "  Modeline \""
      << Mode << "\" " << ModeTimings(StartWidth, StartHeight)
      << "\n"
         "EndSection\n"
         "Section \"Screen\"\n"
         "  Identifier \"screen\"\n"
         "  Device \"dummy\"\n"
         "  Monitor \"monitor\"\n"
         "  DefaultDepth 24\n"
         "  SubSection \"Display\"\n"
         "    Depth 24\n"
         "    Modes \""
      << Mode
      << "\"\n"
         "  EndSubSection\n"
         "EndSection\n";
    return C.str();
}

// The server's own account of why it did not come up: its errors.
std::string LogErrors(const fs::path& Log)
{
    // Error lines are gathered while the text is under 2000 characters, so the last one added may
    // cross that bound; a missing log gives an empty string.
    std::ifstream In(Log);
    std::string Errors;
    for (std::string Line; std::getline(In, Line);)
        if (Line.find("(EE)") != std::string::npos && Errors.size() < 2000)
            Errors += Line + "\n";
    return Errors;
}

}

// On each failure FFailure is set and FDisplay is left or made empty, so Started is false and a
// test can skip with Failure.
TXorgDummy::TXorgDummy(Integer Width, Integer Height)
{
    const std::string Program = XorgProgram();
    if (Program.empty() || !HaveDummyDriver() || !HaveTool("xrandr")) {
        FFailure = "Xorg, its dummy video driver or xrandr is missing (xserver-xorg-core, "
                   "xserver-xorg-video-dummy, x11-xserver-utils)";
        return;
    }
    {
        // The inner scope closes the stream, so the file is complete before the server reads it.
        std::ofstream Config(FFolder / "xorg.conf");
        Config << Configuration();
    }
    // The start mode already exists in the configuration and on DUMMY0, so it is recorded here;
    // otherwise ModeFor would ask xrandr to create and add it again.
    FModes.insert(ModeName(StartWidth, StartHeight));
    FOutputModes.insert({ 0, ModeName(StartWidth, StartHeight) });
    // StartXServer fills FPid and returns the display name, which is empty when the server did not
    // come up.
    FDisplay = StartXServer({ Program, "-config", (FFolder / "xorg.conf").string(), "-logfile",
                                (FFolder / "Xorg.log").string(), "-noreset", "+extension", "RANDR", "-nolisten", "tcp",
                                "-keeptty", "-novtswitch", "-sharevts" },
        FPid);
    if (FDisplay.empty()) {
        FFailure = "Xorg with the dummy driver did not start:\n" + LogErrors(FFolder / "Xorg.log");
        return;
    }
    // Only a size other than the start size needs RandR. On failure the display is cleared while
    // the process keeps running until the destructor stops it through FPid.
    if ((Width != StartWidth || Height != StartHeight) && !SetMonitors({ { 0, 0, Width, Height } })) {
        FFailure = "Xorg with the dummy driver cannot show " + std::to_string(Width) + " x " + std::to_string(Height);
        FDisplay.clear();
    }
}

TXorgDummy::~TXorgDummy()
{
    // FPid is still -1 when the server was never started.
    StopXServer(FPid);
}

TToolResult TXorgDummy::Xrandr(std::vector<std::string> Args) const
{
    // The tool name and -display are put in front of the caller's arguments, so every call goes to
    // this server.
    Args.insert(Args.begin(), { "xrandr", "-display", FDisplay });
    return RunTool(Args);
}

// There are two steps, each done once. --newmode defines the mode on the server (FModes), and
// --addmode attaches it to one output (FOutputModes, keyed by output and name). A failed step
// returns an empty name and records nothing, so a later call tries again. For output 1 at 3840 x
// 2160 the calls are --newmode 3840x2160q 251.83 3840 3848 3856 3872 2160 2162 2164 2168, then
// --addmode DUMMY1 3840x2160q.
std::string TXorgDummy::ModeFor(Integer Output, Integer Width, Integer Height)
{
    const std::string Name = ModeName(Width, Height);
    if (!FModes.count(Name)) {
        std::vector<std::string> Args { "--newmode", Name };
        // The timings line is split into words because xrandr takes each number as its own
        // argument.
        std::istringstream Timings(ModeTimings(Width, Height));
        for (std::string Word; Timings >> Word;)
            Args.push_back(Word);
        if (Xrandr(Args).ExitCode != 0)
            return {};
        FModes.insert(Name);
    }
    if (!FOutputModes.count({ Output, Name })) {
        if (Xrandr({ "--addmode", "DUMMY" + std::to_string(Output), Name }).ExitCode != 0)
            return {};
        FOutputModes.insert({ Output, Name });
    }
    return Name;
}

bool TXorgDummy::SetMonitors(const TLayout& Layout)
{
    // The driver has 16 outputs.
    constexpr Integer Outputs = 16;
    // A server that is not started, an empty layout or more monitors than outputs is refused
    // without calling xrandr.
    if (!Started() || Layout.empty() || Integer(Layout.size()) > Outputs)
        return false;
    std::vector<std::string> Args;
    // One xrandr call sets all 16 outputs: the first Layout.size() get a mode, a position and, for
    // DUMMY0, primary, and the rest get --off, so monitors left from an earlier layout go away.
    // ModeFor's xrandr runs happen before that call.
    for (Integer I = 0; I < Outputs; ++I) {
        Args.insert(Args.end(), { "--output", "DUMMY" + std::to_string(I) });
        if (I >= Integer(Layout.size())) {
            Args.push_back("--off");
            continue;
        }
        const TMonitor& M = Layout[size_t(I)];
        const std::string Mode = ModeFor(I, M.Width, M.Height);
        if (Mode.empty())
            return false;
        Args.insert(Args.end(), { "--mode", Mode, "--pos", std::to_string(M.Left) + "x" + std::to_string(M.Top) });
        if (I == 0)
            Args.push_back("--primary");
    }
    // Success needs both xrandr's exit code and the monitor list read back to equal Layout,
    // element by element and in order.
    return Xrandr(Args).ExitCode == 0 && Monitors() == Layout;
}

bool TXorgDummy::SwitchOff(Integer Output)
{
    return Xrandr({ "--output", "DUMMY" + std::to_string(Output), "--off" }).ExitCode == 0;
}

TXorgDummy::TLayout TXorgDummy::Monitors() const
{
    const TToolResult R = Xrandr({ "--listmonitors" });
    TLayout Layout;
    if (R.ExitCode != 0)
        return Layout;
    // " 0: +*DUMMY0 3840/1016x2160/571+0+0  DUMMY0"
    static const std::regex Line(R"(^\s*\d+: \S+ (\d+)/\d+x(\d+)/\d+([+-]\d+)([+-]\d+))");
    std::istringstream In(R.Output);
    for (std::string Text; std::getline(In, Text);) {
        std::smatch M;
        // For the sample line the captures are 3840, 2160, +0 and +0; stoi keeps the sign, so the
        // monitor is Left 0, Top 0, Width 3840, Height 2160. Lines that do not match, such as the
        // header, are skipped.
        if (std::regex_search(Text, M, Line))
            Layout.push_back({ std::stoi(M[3]), std::stoi(M[4]), std::stoi(M[1]), std::stoi(M[2]) });
    }
    return Layout;
}

TXwdPicture TXorgDummy::Screen() const
{
    if (!Started())
        return {};
    // xwd writes the dump to its output, which ParseXwd reads; a failed run gives an empty
    // picture.
    const TToolResult R = RunTool({ "xwd", "-silent", "-root", "-display", FDisplay });
    return R.ExitCode == 0 ? ParseXwd(R.Output) : TXwdPicture {};
}

bool TXorgDummy::SaveScreen(const fs::path& Path) const
{
    // The dump passes through a file in the server's folder because convert reads it from there.
    // The && chain stops at the first failing tool, and the file is removed either way, with any
    // removal error ignored.
    const fs::path Dump = FFolder / "screen.xwd";
    const bool Ok = Started() &&
        RunTool({ "xwd", "-silent", "-root", "-display", FDisplay, "-out", Dump.string() }).ExitCode == 0 &&
        RunTool({ "convert", "xwd:" + Dump.string(), "png:" + Path.string() }).ExitCode == 0;
    std::error_code Ignored;
    fs::remove(Dump, Ignored);
    return Ok;
}

Int64 DifferentPixels(const fs::path& A, const fs::path& B)
{
    // compare tells the count on its standard error; the files go as
    // arguments, never into the shell's text.
    const TToolResult R =
        RunTool({ "sh", "-c", "compare -metric AE \"$1\" \"$2\" null: 2>&1", "sh", A.string(), B.string() });
    if (R.ExitCode != 0 && R.ExitCode != 1)
        return -1;
    try {
        size_t Used = 0;
        // The count leads the output and stod stops after it; output that does not begin with a
        // number throws and gives -1.
        const double Count = std::stod(R.Output, &Used);
        return Used ? Int64(Count) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

TXorgDummy::TLayout TXorgDummy::SideBySide(Integer Width, Integer Height)
{
    // The primary sits at the origin and the secondary right after it: at 3840 x 2160 the screen
    // spans 7680 x 2160.
    return { { 0, 0, Width, Height }, { Width, 0, Width, Height } };
}

TXorgDummy::TLayout TXorgDummy::SecondaryLeft(Integer Width, Integer Height)
{
    // The secondary takes the origin and the primary moves right by Width, so no position is
    // negative.
    return { { Width, 0, Width, Height }, { 0, 0, Width, Height } };
}

TXorgDummy::TLayout TXorgDummy::SecondaryAbove(Integer Width, Integer Height)
{
    // The primary sits Height below the secondary: at 1024 x 768 it starts at y 768.
    return { { 0, Height, Width, Height }, { 0, 0, Width, Height } };
}

}
