// The folder tree of the recovery program's folder dialog. Its roots are
// the user's home, desktop and pictures folders, the file system's root
// and the mounted media of /media/$USER and /run/media/$USER; every node
// is a folder (hidden ones too; links are not followed), its children read
// when it is first expanded:
//
//     auto* Tree = New<TXShellTreeView>(Form);
//     Tree->OnPathChanged = [](TObject*, const String& Path) { ... };
//     Tree->SetPath(u"/home/ann/Pictures");
#pragma once
#include "platform/vcl/ComCtrls.h"
#include <deque>
#include <functional>

using TXStringEvent = std::function<void(TObject* Sender, const String& Text)>;

class TXShellTreeView : public TCustomTreeView {
    X_CLASS(TXShellTreeView, TCustomTreeView)
public:
    void Create(TComponent* AOwner) override;

    // Empties the tree and adds the roots again.
    void LoadRoots();
    // The folder of a node ("" for none), without a trailing "/" except "/".
    String NodePath(TTreeNode* Node) const;
    // The selected node's folder.
    String Path() const { return NodePath(Selected()); }
    // Selects the node of Path, expanding the root that holds it down to
    // it; False (nothing changes) when no root holds it or a folder on the
    // way is missing.
    bool SetPath(const String& Path);
    // Reads the node's children again (after a folder was made in it).
    void RefreshNode(TTreeNode* Node);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TXStringEvent OnPathChanged;

    // The roots' captions and folders, in order (tests and the dialog).
    static std::vector<std::pair<String, String>> RootFolders();

protected:
    void Change(TTreeNode* Node) override;
    bool CanExpand(TTreeNode* Node) override;
    void DoPathChanged(TTreeNode* Node);

private:
    TTreeNode* AddFolderNode(TTreeNode* Parent, const String& Caption, const String& Path);
    void LoadChildren(TTreeNode* Node);
    bool Unread(TTreeNode* Node) const;

    std::deque<String> FPaths; // node data points here
    bool FReadOnly = false;
};
