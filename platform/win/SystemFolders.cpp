/*
 * Maps the Windows folder queries onto the user's home and XDG folders. Home() is the base of most
 * answers: an absolute $HOME, else the account's home from the password database, else "/". User
 * folders read "user-dirs.dirs" anew on every call through UserDir and fall back to a name under
 * Home. SpecialFolder turns a CSIDL id into a path; SHGetSpecialFolderPath checks or creates it
 * through Ensure, while SpecialFolderLocation answers it without checking or creating anything.
 */
#include "platform/win/SystemFolders.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// "user-dirs.dirs" is a few lines; more than this is not one.
constexpr std::streamsize UserDirsLimit = 64 * 1024;

std::string Env(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value ? Value : "";
}

std::string WithSlash(std::string Path)
{
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path;
}

// An XDG variable counts only when it holds an absolute path.
std::string AbsoluteEnv(const char* Name)
{
    std::string Value = Env(Name);
    // HOME=home/u is ignored; HOME=/home/u becomes /home/u/.
    return !Value.empty() && Value[0] == '/' ? WithSlash(Value) : std::string();
}

std::string Home()
{
    std::string Home = AbsoluteEnv("HOME");
    if (!Home.empty())
        return Home;
    std::vector<char> Buffer(16384);
    passwd Entry {};
    passwd* Found = nullptr;
    // A buffer too small for the entry makes getpwuid_r fail with ERANGE, which falls to "/" like
    // a missing entry; a relative pw_dir is refused as well.
    if (::getpwuid_r(::geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found && Found->pw_dir &&
        Found->pw_dir[0] == '/')
        return WithSlash(Found->pw_dir);
    return "/";
}

std::string ConfigHome()
{
    std::string Config = AbsoluteEnv("XDG_CONFIG_HOME");
    return Config.empty() ? Home() + ".config/" : Config;
}

// The value of Key in "user-dirs.dirs": an absolute path, or $HOME and
// the rest; anything else (other variables, relative paths) is ignored.
std::string UserDir(const std::string& Key)
{
    // A missing or unreadable file fails the stream, the loop never runs and the answer is empty.
    std::ifstream In(ConfigHome() + "user-dirs.dirs", std::ios::binary);
    std::string Line;
    std::streamsize Read = 0;
    std::string Result;
    while (Read < UserDirsLimit && std::getline(In, Line)) {
        Read += std::streamsize(Line.size()) + 1;
        const size_t Start = Line.find_first_not_of(" \t");
        // Blank, comment and other-key lines are skipped; the compare tests only a prefix, so
        // "XDG_MUSIC_DIRS=" passes here and is dropped by the '=' test below.
        if (Start == std::string::npos || Line[Start] == '#' || Line.compare(Start, Key.size(), Key) != 0)
            continue;
        size_t I = Start + Key.size();
        // No blanks may stand around '=', and the value must open with a double quote.
        if (I >= Line.size() || Line[I] != '=' || I + 1 >= Line.size() || Line[I + 1] != '"')
            continue;
        std::string Value;
        bool Closed = false;
        for (I += 2; I < Line.size(); ++I) {
            // A backslash takes the next character as it is, so \" gives a quote; a backslash
            // ending the line is kept.
            if (Line[I] == '\\' && I + 1 < Line.size()) {
                Value += Line[++I];
            } else if (Line[I] == '"') {
                Closed = true;
                break;
            } else {
                Value += Line[I];
            }
        }
        if (!Closed)
            continue;
        // "$HOME" and "$HOME/" give Home(); "$HOME/Music" gives Home() + "Music"; "$HOMEX" and
        // relative values are dropped.
        if (Value.rfind("$HOME", 0) == 0 && (Value.size() == 5 || Value[5] == '/'))
            Result = Home() + (Value.size() > 6 ? Value.substr(6) : std::string());
        else if (!Value.empty() && Value[0] == '/')
            Result = Value;
        else
            continue;
        // The last entry of a key wins, as the shell would read it.
    }
    return Result.empty() ? Result : WithSlash(Result);
}

std::string UserFolder(const char* Key, const char* Default)
{
    std::string Folder = UserDir(Key);
    // Default has no slashes: "/h/" + "Downloads" + "/" gives "/h/Downloads/".
    return Folder.empty() ? Home() + Default + "/" : Folder;
}

bool Ensure(const std::string& Folder, bool Create)
{
    std::error_code Error;
    // is_directory follows links; the error_code overloads report instead of throwing.
    if (std::filesystem::is_directory(Folder, Error))
        return true;
    if (!Create)
        return false;
    std::filesystem::create_directories(Folder, Error);
    // Checked again: create_directories makes the parents as well but may fail, or the path may be
    // a file.
    return std::filesystem::is_directory(Folder, Error);
}

}

String GetWindowsDirectory()
{
    return u"/usr/";
}

String GetSystemDirectory()
{
    return u"/usr/lib/";
}

String GetProgramFilesDirectory()
{
    return u"/opt/";
}

String GetTempPath()
{
    std::string Tmp = AbsoluteEnv("TMPDIR");
    return UTF8ToString(Tmp.empty() ? "/tmp/" : Tmp);
}

String GetHomeDirectory()
{
    return UTF8ToString(Home());
}

String GetAppDataDirectory()
{
    std::string Data = AbsoluteEnv("XDG_DATA_HOME");
    return UTF8ToString(Data.empty() ? Home() + ".local/share/" : Data);
}

String GetConfigDirectory()
{
    return UTF8ToString(ConfigHome());
}

String GetCacheDirectory()
{
    std::string Cache = AbsoluteEnv("XDG_CACHE_HOME");
    return UTF8ToString(Cache.empty() ? Home() + ".cache/" : Cache);
}

String GetDownloadDirectory()
{
    return UTF8ToString(UserFolder("XDG_DOWNLOAD_DIR", "Downloads"));
}

namespace {

std::string SpecialFolder(Integer Csidl)
{
    switch (Csidl) {
    case CSIDL_DESKTOP: return UserFolder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC: return UserFolder("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYPICTURES: return UserFolder("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: return StringToUTF8(GetAppDataDirectory());
    case CSIDL_PROFILE: return Home();
    case CSIDL_WINDOWS: return StringToUTF8(GetWindowsDirectory());
    case CSIDL_SYSTEM: return StringToUTF8(GetSystemDirectory());
    case CSIDL_PROGRAM_FILES: return StringToUTF8(GetProgramFilesDirectory());
    default: return {};
    }
}

}

bool SHGetSpecialFolderPath(Integer Csidl, String& Path, bool Create)
{
    // Cleared first, so every false answer leaves Path empty.
    Path.clear();
    const std::string Folder = SpecialFolder(Csidl);
    // An unknown id answers false before any disk access; without Create a missing folder answers
    // false.
    if (Folder.empty() || !Ensure(Folder, Create))
        return false;
    Path = UTF8ToString(Folder);
    return true;
}

String SpecialFolderLocation(Integer Csidl)
{
    return UTF8ToString(SpecialFolder(Csidl));
}

String GetComputerName()
{
    char Name[256] = {};
    // One byte short of the zeroed buffer, so the last byte stays a terminator even if the name is
    // cut.
    if (::gethostname(Name, sizeof Name - 1) != 0)
        return {};
    return UTF8ToString(Name);
}

String GetUserName()
{
    std::vector<char> Buffer(16384);
    passwd Entry {};
    passwd* Found = nullptr;
    if (::getpwuid_r(::geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found && Found->pw_name)
        return UTF8ToString(Found->pw_name);
    std::string User = Env("USER");
    // The account name comes first; without it USER, then LOGNAME, then empty.
    return UTF8ToString(User.empty() ? Env("LOGNAME") : User);
}
