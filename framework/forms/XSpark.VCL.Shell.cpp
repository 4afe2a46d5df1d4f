/*
 * Builds a folder tree whose nodes are read only when needed. RootFolders picks existing, distinct
 * root folders, and LoadRoots turns them into top nodes. The first time a node expands, its
 * placeholder child is replaced by the subfolders that SubFolders reads. Each node's Data points
 * at a path string kept in FPaths, which NodePath reads back; a node whose first child has no Data
 * is still unread. SetPath walks down from the best-matching root, reading nodes on the way, and
 * Change reports the selected folder through OnPathChanged.
 */
#include "framework/forms/XSpark.VCL.Shell.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/SystemFolders.h"
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

X_REGISTER_CLASS(TXShellTreeView)

namespace {

// A folder's children can run to many thousands (/proc, a camera dump);
// the tree shows the first ones in name order.
constexpr size_t MaxChildren = 20000;

String WithoutSlash(const String& Path)
{
    String P = Path;
    // Keeps a lone "/" so the root stays a path: "/home/ann//" becomes "/home/ann", and "/" stays
    // "/".
    while (P.size() > 1 && P.back() == u'/')
        P.pop_back();
    return P;
}

bool IsFolder(const String& Path)
{
    struct stat St { };
    // stat follows links, so a link to a folder counts as a folder here, unlike in SubFolders; a
    // path that is missing or cannot be read gives false.
    return ::stat(StringToUTF8(Path).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// The folders in Folder (not followed through links), sorted without
// regard to case.
std::vector<String> SubFolders(const String& Folder)
{
    std::vector<String> Names;
    DIR* Dir = ::opendir(StringToUTF8(Folder).c_str());
    if (!Dir)
        return Names;
    // The root gets an empty base, so its entries become "/usr" rather than "//usr".
    const std::string Base = StringToUTF8(Folder == u"/" ? String() : Folder) + "/";
    while (const dirent* E = ::readdir(Dir)) {
        const std::string Name = E->d_name;
        if (Name == "." || Name == "..")
            continue;
        struct stat St { };
        // lstat does not follow links, so links to folders, and entries that cannot be read, are
        // left out.
        if (::lstat((Base + Name).c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
            continue;
        Names.push_back(UTF8ToString(Name));
        // The cap counts folders in the order readdir returns them, before the sort runs.
        if (Names.size() >= MaxChildren)
            break;
    }
    ::closedir(Dir);
    std::sort(Names.begin(), Names.end(), [](const String& A, const String& B) {
        const Integer C = CompareText(A, B);
        // Names that are equal without regard to case fall back to the plain comparison, so "Docs"
        // and "docs" still get a fixed order.
        return C != 0 ? C < 0 : A < B;
    });
    return Names;
}

std::string UserName()
{
    const char* User = std::getenv("USER");
    // Empty when USER is unset, empty or holds a "/", so the media paths built from it stay one
    // level below their base folder.
    return User && *User && std::string(User).find('/') == std::string::npos ? User : "";
}

}

void TXShellTreeView::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetShowLines(false);
    SetIndent(19);
    LoadRoots();
}

std::vector<std::pair<String, String>> TXShellTreeView::RootFolders()
{
    std::vector<std::pair<String, String>> Roots;
    auto Add = [&](const String& Caption, const String& Path) {
        const String P = WithoutSlash(Path);
        // Missing folders and paths already added are dropped, so the first caption wins: a
        // desktop that is the home folder stays "Home".
        if (P.empty() || !IsFolder(P))
            return;
        for (const auto& R : Roots)
            if (R.second == P)
                return;
        Roots.push_back({ Caption, P });
    };
    Add(u"Home", GetHomeDirectory());
    String Folder;
    // Folder is reused for each call; a false return skips that root.
    if (SHGetSpecialFolderPath(CSIDL_DESKTOP, Folder, false))
        Add(u"Desktop", Folder);
    if (SHGetSpecialFolderPath(CSIDL_MYPICTURES, Folder, false))
        Add(u"Pictures", Folder);
    Add(u"File System", u"/");
    // Each medium mounted under /media/$USER or /run/media/$USER becomes its own root, captioned
    // with its folder name.
    if (const std::string User = UserName(); !User.empty())
        for (const String& Media : { UTF8ToString("/media/" + User), UTF8ToString("/run/media/" + User) })
            for (const String& Name : SubFolders(Media))
                Add(Name, Media + u"/" + Name);
    return Roots;
}

void TXShellTreeView::LoadRoots()
{
    Items()->BeginUpdate();
    Items()->Clear();
    // FPaths is cleared together with the nodes, because their Data points into it.
    FPaths.clear();
    for (const auto& [Caption, Path] : RootFolders())
        AddFolderNode(nullptr, Caption, Path);
    Items()->EndUpdate();
}

TTreeNode* TXShellTreeView::AddFolderNode(TTreeNode* Parent, const String& Caption, const String& Path)
{
    // FPaths is a deque, and push_back keeps its earlier elements in place, so the Data of nodes
    // added before stays valid.
    FPaths.push_back(Path);
    TTreeNode* Node = Items()->AddChildObject(Parent, Caption, &FPaths.back());
    // A placeholder child gives the node its button until it is read.
    Items()->AddChild(Node, u"");
    return Node;
}

String TXShellTreeView::NodePath(TTreeNode* Node) const
{
    return Node && Node->Data() ? *static_cast<const String*>(Node->Data()) : String();
}

bool TXShellTreeView::Unread(TTreeNode* Node) const
{
    TTreeNode* First = Node ? Node->GetFirstChild() : nullptr;
    // The placeholder has no Data, while real folder children do. That tells an unread node from a
    // read one; a node with no children at all counts as read.
    return First && !First->Data();
}

void TXShellTreeView::LoadChildren(TTreeNode* Node)
{
    const String Folder = NodePath(Node);
    Items()->BeginUpdate();
    // Removes the placeholder or the old children; their path strings stay in FPaths until
    // LoadRoots runs.
    Node->DeleteChildren();
    for (const String& Name : SubFolders(Folder))
        AddFolderNode(Node, Name, (Folder == u"/" ? String() : Folder) + u"/" + Name);
    Items()->EndUpdate();
}

bool TXShellTreeView::CanExpand(TTreeNode* Node)
{
    // Children are read only on the first expansion; later expansions keep what was read until
    // RefreshNode.
    if (Unread(Node))
        LoadChildren(Node);
    return inherited::CanExpand(Node);
}

void TXShellTreeView::RefreshNode(TTreeNode* Node)
{
    if (Node)
        LoadChildren(Node);
}

bool TXShellTreeView::SetPath(const String& Path)
{
    const String Target = WithoutSlash(Path);
    if (!IsFolder(Target))
        return false;
    // The root whose folder is the longest start of Target.
    TTreeNode* Best = nullptr;
    size_t BestLength = 0;
    for (TTreeNode* Root = Items()->GetFirstNode(); Root; Root = Root->GetNextSibling()) {
        const String R = NodePath(Root);
        // Example: with roots "/" and "/home/ann", Target "/home/ann/Pictures" is held by both,
        // and the longer one wins. The added "/" keeps "/home/ann" from holding "/home/annex".
        const bool Holds = Target == R || (R == u"/" ? Target.starts_with(u"/") : Target.starts_with(R + u"/"));
        if (Holds && R.size() >= BestLength) {
            Best = Root;
            BestLength = R.size();
        }
    }
    if (!Best)
        return false;
    TTreeNode* Node = Best;
    // In the example Rest is "/Pictures"; for root "/" it would be "home/ann/Pictures".
    String Rest = Target.substr(std::min(Target.size(), BestLength));
    while (!Rest.empty()) {
        if (Rest.front() == u'/')
            Rest.erase(0, 1);
        const size_t Slash = Rest.find(u'/');
        const String Name = Rest.substr(0, Slash);
        // Rest keeps its leading "/", which is removed at the top of the next round.
        Rest = Slash == String::npos ? String() : Rest.substr(Slash);
        if (Name.empty())
            continue;
        if (Unread(Node))
            LoadChildren(Node);
        TTreeNode* Child = Node->GetFirstChild();
        // Captions must match the folder name exactly, case included.
        while (Child && Child->Text() != Name)
            Child = Child->GetNextSibling();
        // Nodes read along the way stay read, but the selection is unchanged.
        if (!Child)
            return false;
        Node = Child;
    }
    SetSelected(Node);
    Node->MakeVisible();
    return true;
}

void TXShellTreeView::Change(TTreeNode* Node)
{
    inherited::Change(Node);
    DoPathChanged(Node);
}

void TXShellTreeView::DoPathChanged(TTreeNode* Node)
{
    // Placeholder nodes have no Data and report nothing.
    if (Node && Node->Data() && OnPathChanged)
        OnPathChanged(this, NodePath(Node));
}
