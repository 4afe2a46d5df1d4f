/*
 * Builds the caption bar of skinned dialogs. CreateButtons, run from the command frame's Create,
 * adds one glyph group and five glyphs to the bar. Create then gives each glyph its Tag and sends
 * its click to the command frame's ButtonClick. ArrangeCaption places the label and the visible
 * glyphs from the current client width, so a caller that shows or hides glyphs must call
 * ArrangeButtons again. The glyph groups look their skin data up again each time the bar gets a
 * parent or a skin-changed message arrives.
 */
#include "framework/forms/XCapDialogAFr.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XSkin.h"

X_REGISTER_CLASS(TXCapDialogA)
X_REGISTER_CLASS(TXCapCloseA)
X_REGISTER_CLASS(TXCapDialogAM)
X_REGISTER_CLASS(TXCapCloseAM)

X_MESSAGES(TXCapDialogA)
{
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

namespace {

// The system glyphs' results; negative ones are answered by the control
// attached to the bar.
constexpr Integer CapSysMenuTag = -2;
constexpr Integer CapHelpTag = -6;
constexpr Integer CapMinimiseTag = -5;
constexpr Integer CapMaximiseTag = -4;
constexpr Integer CapCancelTag = 2;
constexpr Integer CapOKTag = 1;

// The bar's design at 96 dpi.
constexpr Integer CapBarHeight = 22;
constexpr Integer CapGlyphSize = 20;
constexpr Integer CapDesignWidth = 451;

// The move cursor on the bar and its label.
void ShowMoveCursor(TXCaptionFrame* Frame)
{
    Frame->SetCursor(crXHMove);
    if (Frame->CaptionLabel())
        Frame->CaptionLabel()->SetCursor(crXHMove);
}

}

void TXCapDialogA::CreateButtons()
{
    inherited::CreateButtons();
    // A strip that never scrolls: the system glyph stands out below it.
    SetAutoScroll(false);
    SetHeight(CapBarHeight);
    // The group must exist before the glyphs, because AddGlyph puts each glyph into FSysBtnGroup.
    FSysBtnGroup = AddGroup(u"SysBtnGroup", u"CapSysGroup", CapGlyphSize, CapGlyphSize);
    FSysBtn = AddGlyph(u"SysBtn", u"app", 21, 24, false);
    FSysBtn->SetLeft(0);
    FHelpBtn = AddGlyph(u"HelpBtn", u"help", CapGlyphSize, CapGlyphSize, false);
    FMiniBtn = AddGlyph(u"MiniBtn", u"mini", CapGlyphSize, CapGlyphSize, false);
    FMaxiBtn = AddGlyph(u"MaxiBtn", u"maxi", CapGlyphSize, CapGlyphSize, false);
    FCloseBtn = AddGlyph(u"CloseBtn", u"close", CapGlyphSize, CapGlyphSize, true);
}

TXGlyphGroup* TXCapDialogA::AddGroup(const String& Name, const String& SkinName, Integer Width, Integer Height)
{
    auto* Group = New<TXGlyphGroup>(this);
    Group->SetName(Name);
    Group->SetWidth(Width);
    Group->SetHeight(Height);
    Group->SetSkinDataName(SkinName);
    return Group;
}

TXGlyph* TXCapDialogA::AddGlyph(const String& Name, const String& ImageName, Integer Width, Integer Height, bool Shown)
{
    auto* Glyph = New<TXGlyph>(this);
    Glyph->SetName(Name);
    Glyph->SetGroup(FSysBtnGroup);
    Glyph->SetImageName(ImageName);
    // Each glyph starts flush right in the design width and one pixel down; ArrangeCaption later
    // moves the visible ones to fit the actual client width.
    Glyph->SetBounds(CapDesignWidth - Width, 1, Width, Height);
    Glyph->SetCursor(crHandPoint);
    Glyph->SetVisible(Shown);
    Glyph->SetParent(this);
    return Glyph;
}

void TXCapDialogA::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Close gets 2, which ButtonResult passes through as Cancel. The negative Tags become 0 there
    // unless the attached control answers them, so those glyphs close nothing by themselves. The
    // system glyph's -2 is also the Tag that the caption frame's mouse handling turns into a
    // system-menu hit.
    const std::pair<TXGlyph*, Integer> Tags[] = { { FSysBtn, CapSysMenuTag }, { FHelpBtn, CapHelpTag },
        { FMiniBtn, CapMinimiseTag }, { FMaxiBtn, CapMaximiseTag }, { FCloseBtn, CapCancelTag } };
    for (const auto& [Glyph, Tag] : Tags) {
        Glyph->SetTag(Tag);
        Glyph->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
        // The system glyph keeps to the left, the others to the right.
        if (Glyph != FSysBtn)
            Glyph->SetAnchors({ akTop, akRight });
    }
    ArrangeButtons();
}

void TXCapDialogA::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Clears whichever of the six fields held the freed component, so the accessors and
    // ArrangeCaption see nullptr instead of a freed glyph.
    for (TComponent** Part : { reinterpret_cast<TComponent**>(&FSysBtnGroup), reinterpret_cast<TComponent**>(&FSysBtn),
             reinterpret_cast<TComponent**>(&FHelpBtn), reinterpret_cast<TComponent**>(&FMiniBtn),
             reinterpret_cast<TComponent**>(&FMaxiBtn), reinterpret_cast<TComponent**>(&FCloseBtn) })
        if (*Part == AComponent)
            *Part = nullptr;
}

void TXCapDialogA::ArrangeButtons()
{
    ArrangeCaption();
    CaptionArranged();
}

void TXCapDialogA::ArrangeCaption()
{
    if (TXLabel* Label = CaptionLabel())
        Label->SetLeft(FSysBtn && FSysBtn->Visible() ? FSysBtn->Width() + ScaleToDPI(4) : ScaleToDPI(4));
    Integer Placed = 0;
    Integer Gaps = 0;
    // At 96 dpi, with client width 451 and close and help shown: close goes to 451 - 20 = 431.
    // Help, with Placed 40 and one gap, goes to 451 - (40 + 2) = 409, ending two pixels left of
    // close. Hidden glyphs take neither space nor a gap.
    for (TXGlyph* Glyph : { FCloseBtn, FMaxiBtn, FMiniBtn, FHelpBtn }) {
        if (!Glyph || !Glyph->Visible())
            continue;
        Placed += Glyph->Width();
        Glyph->SetLeft(ClientWidth() - (Placed + ScaleToDPI(2) * Gaps));
        ++Gaps;
    }
}

bool TXCapDialogA::PressCloseBox()
{
    if (!FCloseBtn || !FCloseBtn->Visible() || !FCloseBtn->Enabled())
        return false;
    ButtonClick(FCloseBtn);
    return true;
}

void TXCapDialogA::ApplyGroupSkins()
{
    std::vector<TXSkinComponent*> Groups;
    for (Integer I = 0; I < ComponentCount(); ++I)
        if (auto* Group = DynamicCast<TXGlyphGroup>(Components(I)))
            Groups.push_back(Group);
    // Groups are gathered before any skin is applied. The loop stops as soon as an ApplySkin frees
    // the bar, so a freed bar is never touched.
    TLifeWatch Watch(LifeMark());
    for (TXSkinComponent* Group : Groups) {
        Group->ApplySkin();
        if (Watch.Freed())
            return;
    }
}

void TXCapDialogA::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (AParent)
        ApplyGroupSkins();
}

void TXCapDialogA::XMSkinChanged(TMessage& Message)
{
    ApplyGroupSkins();
}

void TXCapCloseA::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Replaces the Cancel Tag 2 set by the inherited Create, so the close glyph yields 1.
    if (CloseBtn())
        CloseBtn()->SetTag(CapOKTag);
}

void TXCapDialogAM::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    ShowMoveCursor(this);
}

void TXCapCloseAM::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    ShowMoveCursor(this);
}
