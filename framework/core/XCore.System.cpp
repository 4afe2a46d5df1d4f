/*
 * Holds the single system object and two shared icon image lists, which InitSystem creates and
 * DoneSystem frees as the unit's start and end routines. Initialize fills FFolders once, by
 * TFolder index, and then registers ExpandMacros as a path expander. ExpandMacros pairs each entry
 * of Macros with the folder at the same index, so the Macros table and the TFolder enum must stay
 * in the same order. The shell calls pass a verb index into VerbNames, while MailTo goes through
 * OpenDocument instead.
 */
#include "framework/core/XCore.System.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Strings.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Metrics.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/SystemFolders.h"

X_REGISTER_CLASS(TXQVSystem)

namespace {

TXQVSystem* GSystem = nullptr;
TCustomImageList* GLargeImages = nullptr;
TCustomImageList* GSmallImages = nullptr;

// Indexed by the TXShellVerb values 0 to 3; ShellExecute checks the range before it indexes.
const Char* const VerbNames[] = { u"open", u"print", u"install", u"explore" };

TCustomImageList* NewSharedImages(Integer Width, Integer Height)
{
    TImageList* List = New<TImageList>(nullptr);
    List->SetShareImages(true);
    List->SetColorDepth(cd32Bit);
    List->SetDrawingStyle(dsTransparent);
    List->SetWidth(Width);
    List->SetHeight(Height);
    return List;
}

void InitSystem()
{
    GLargeImages = NewSharedImages(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    GSmallImages = NewSharedImages(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    GSystem = New<TXQVSystem>();
}

// Frees in the reverse order of InitSystem, and FreeAndNil leaves each global null, so QVSystem
// and the image-list getters answer null afterwards.
void DoneSystem()
{
    FreeAndNil(GSystem);
    FreeAndNil(GSmallImages);
    FreeAndNil(GLargeImages);
}

String Documents()
{
    return GetSpecialFolderPath(CSIDL_PERSONAL);
}

// Falls back to Documents when no home directory is reported.
String Home()
{
    const String Home = GetHomeDirectory();
    return Home.empty() ? Documents() : Home;
}

// If, for example, no music folder is reported, this gives the Documents path with a delimiter
// added, followed by "My Music/".
String SpecialOr(Integer Id, const Char* UnderDocuments)
{
    const String Folder = GetSpecialFolderPath(Id);
    return Folder.empty() ? IncludePathDelimiter(Documents()) + UnderDocuments : Folder;
}

}

X_UNIT(XCore_System, "XCore.System", ({ "XCore.IO" }), &InitSystem, &DoneSystem)

const Char* const TXQVSystem::Macros[sfCount] = { u"<win>", u"<sys>", u"<tmp>", u"<pf>", u"<wpf>", u"<home>", u"<desk>",
    u"<appdata>", u"<mydoc>", u"<mymusic>", u"<mypictures>", u"<com>", u"<user>" };

void TXQVSystem::Initialize()
{
    inherited::Initialize();
    FFolders[sfWindows] = GetWindowsDirectory();
    FFolders[sfSystem] = GetSystemDirectory();
    FFolders[sfTemp] = GetTempPath();
    FFolders[sfProgramFiles] = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    FFolders[sfUserPrograms] = Home() + u"Programs/";
    FFolders[sfHome] = Home();
    FFolders[sfDesktop] = GetSpecialFolderPath(CSIDL_DESKTOP);
    FFolders[sfAppData] = GetAppDataDirectory();
    FFolders[sfDocuments] = Documents();
    FFolders[sfMusic] = SpecialOr(CSIDL_MYMUSIC, u"My Music/");
    FFolders[sfPictures] = SpecialOr(CSIDL_MYPICTURES, u"My Pictures/");
    FFolders[sfComputerName] = GetComputerName();
    FFolders[sfUserName] = GetUserName();
    // Registration comes after every folder is filled, so no expansion sees an unfilled entry;
    // FRegistered lets the destructor skip unregistering when Initialize never got this far.
    RegisterPathExpander(TXPathExpander::Of<&TXQVSystem::ExpandMacros>(this));
    FRegistered = true;
}

TXQVSystem::~TXQVSystem()
{
    if (FRegistered)
        UnregisterPathExpander(TXPathExpander::Of<&TXQVSystem::ExpandMacros>(this));
}

// For example, with sfHome "/h/", "<home>x" gives "/h/x". The find test skips ReplaceAll for
// absent macros, and because the macros run in table order, a folder text that contains a later
// macro is expanded again.
String TXQVSystem::ExpandMacros(const String& Text)
{
    String S = Text;
    for (Integer I = 0; I < sfCount; ++I)
        if (S.find(Macros[I]) != String::npos)
            S = xStr::ReplaceAll(Macros[I], FFolders[I], S);
    return S;
}

bool TXQVSystem::ShellExecute(Integer Verb, const String& FileName, const String& Parameters, const String& Directory)
{
    if (Verb < xsvOpen || Verb > xsvExplore)
        return false;
    // A return value above 32 means the shell started the program or opener; 32 or less is an
    // error code.
    return ::ShellExecute(nullptr, VerbNames[Verb], FileName, Parameters, Directory, SW_SHOWNORMAL) > 32;
}

bool TXQVSystem::ShellOpen(const String& FileName)
{
    return ShellExecute(xsvOpen, FileName, {}, {});
}

bool TXQVSystem::MailTo(const String& Address)
{
    static constexpr StringView Prefix = u"mailto:";
    // The prefix check ignores case, so "MAILTO:a@b" is kept as it is, while "a@b" becomes
    // "mailto:a@b".
    const bool Prefixed =
        Address.size() >= Prefix.size() && SameText(StringView(Address).substr(0, Prefix.size()), Prefix);
    // An address is only ever opened, whatever file it may name.
    return OpenDocument(Prefixed ? Address : String(Prefix) + Address) > 32;
}

TXQVSystem* QVSystem()
{
    return GSystem;
}

String GetSpecialFolderPath(Integer Id)
{
    // Only where it is: a folder is made when something is written into
    // it, never by looking it up.
    const String Path = SpecialFolderLocation(Id);
    // An empty path stays empty rather than becoming a bare delimiter, so callers such as
    // SpecialOr can test for a missing folder.
    return Path.empty() ? String() : IncludePathDelimiter(Path);
}

TCustomImageList* SystemImagesLarge()
{
    return GLargeImages;
}

TCustomImageList* SystemImagesSmall()
{
    return GSmallImages;
}
