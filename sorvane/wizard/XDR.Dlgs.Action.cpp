/*
 * Builds and lays out the wizard page where one of three actions is picked, and tells the rest of
 * the program which one. Create makes a top-aligned group box holding three radio buttons, each
 * with a picture and a word-wrapped explanation, plus a note under the second choice.
 * ArrangeChoices places them again whenever the page or the group box resizes, and after
 * FrameShown sizes the pictures. It tries layouts from the most spacious to the most compact. A
 * click that checks a button, and each update-data notification, broadcast the choice as a number
 * through SendSelectedAction.
 */
#include "sorvane/wizard/XDR.Dlgs.Action.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "sorvane/carving/XDR.Classes.h"
#include <algorithm>
#include <optional>

X_REGISTER_CLASS(TXDRActionFrm)

namespace {

// The designed places at 96 dots per inch: the choices' tops, where the
// pictures and the explanations begin, the explanations' right margin.
constexpr Integer ChoiceTops[3] = { 28, 136, 252 };
// These are unscaled values; ArrangeChoices passes each through ScaleToDPI before use, while
// Create places controls at them as they stand.
constexpr Integer InfoLeft = 296, TextGap = 12, RightMargin = 8;
// Narrower than this, an explanation goes below its choice.
constexpr Integer LeastTextWidth = 200;

// Gives the first designed size: the text starts one 32-pixel picture and a gap right of InfoLeft
// and ends at 596, so 596 - 296 - 32 - 12 = 256 wide. ArrangeChoices later resets both its place
// and its height.
TXLabel* NewExplanation(TComponent* Owner, TWinControl* Parent, const String& Name, Integer Top, const String& Caption)
{
    auto* L = New<TXLabel>(Owner);
    L->SetName(Name);
    L->SetAutoSize(false);
    L->SetWordWrap(true);
    L->SetBounds(InfoLeft + 32 + TextGap, Top, 596 - InfoLeft - 32 - TextGap, 17);
    L->SetCaption(Caption);
    L->SetParent(Parent);
    return L;
}

}

void TXDRActionFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FSelectActionGroupBox = New<TXGroupBox>(this);
    FSelectActionGroupBox->SetName(u"SelectActionGroupBox");
    FSelectActionGroupBox->SetFrameStyle(xfsGroupBox);
    FSelectActionGroupBox->SetCaption(u"Select Action");
    // As high as the page or as its choices need: a taller one scrolls.
    FSelectActionGroupBox->SetAlign(alTop);
    FSelectActionGroupBox->SetParent(this);
    struct TChoice {
        TXRadioButton** Button;
        const char16_t* Name;
        const char16_t* Caption;
    };
    const TChoice Choices[] = {
        { &FRecoverDiskBtn, u"RecoverDiskBtn", u"Restore photos directly from memory card" },
        { &FCreateDiskImageBtn, u"CreateDiskImageBtn", u"Create memory card image file" },
        { &FRecoverDiskImageBtn, u"RecoverDiskImageBtn", u"Parse existing memory card image file" },
    };
    Integer I = 0;
    for (const TChoice& C : Choices) {
        auto* B = New<TXRadioButton>(this);
        B->SetName(C.Name);
        B->SetBounds(12, ChoiceTops[I], InfoLeft - 20, 17);
        B->SetCaption(C.Caption);
        B->SetParent(FSelectActionGroupBox);
        // Every button's click goes through ActionBtnClick, which is also reached for the button
        // that a new choice unchecks.
        B->OnClick = [this](TObject* Sender) { ActionBtnClick(Sender); };
        *C.Button = B;
        auto* Info = New<TXImage>(this);
        Info->SetName(u"Info" + IntToStr(I + 1) + u"Image");
        Info->SetBounds(InfoLeft, ChoiceTops[I], 32, 32);
        Info->SetPosition(ipStretch);
        Info->SetParent(FSelectActionGroupBox);
        FInfoImages[I++] = Info;
    }
    // With the first choice checked, SelectedAction answers 0 until the user picks another.
    FRecoverDiskBtn->SetChecked(true);
    FLabel1 = NewExplanation(this, FSelectActionGroupBox, u"Label1", ChoiceTops[0],
        u"This is the default option that should be sufficient in most cases. If you are unsure what to do, simply "
        u"use this option.");
    FLabel2 = NewExplanation(this, FSelectActionGroupBox, u"Label2", ChoiceTops[1],
        u"You can select this option if you think your card is damaged or access to the card is slow (if you are "
        u"using older USB or slow card reader). This will create memory card image file (*.bin). To actually "
        u"recover images you will later have to \"Parse memory card image file\" (see below).");
    FLabel3 = NewExplanation(this, FSelectActionGroupBox, u"Label3", ChoiceTops[2],
        u"If you already created memory card image file (*.bin) use this option to extract images from this file.");
    // ArrangeChoices walks FExplanations by the same index as the buttons and pictures.
    FExplanations[0] = FLabel1;
    FExplanations[1] = FLabel2;
    FExplanations[2] = FLabel3;
    FLabel4 = New<TXLabel>(this);
    FLabel4->SetName(u"Label4");
    FLabel4->SetBounds(28, 156, 220, 17);
    FLabel4->SetCaption(u"(for damaged or very large cards)");
    FLabel4->SetParent(FSelectActionGroupBox);
    // The group box's own resizes also re-run the layout; ArrangeChoices guards against the call
    // that its own SetHeight can set off.
    FSelectActionGroupBox->OnResize = [this](TObject*) { ArrangeChoices(); };
}

void TXDRActionFrm::Resize()
{
    inherited::Resize();
    ArrangeChoices();
}

void TXDRActionFrm::ArrangeChoices()
{
    // FLabel4 is created last, so a resize that arrives before Create has finished lays nothing
    // out.
    if (FArranging || !FLabel4)
        return;
    FArranging = true;
    TXRadioButton* const Buttons[] = { FRecoverDiskBtn, FCreateDiskImageBtn, FRecoverDiskImageBtn };
    const Integer Margin = ScaleToDPI(12), Right = ScaleToDPI(RightMargin), Gap = ScaleToDPI(TextGap);
    const Integer Indent = ScaleToDPI(16);
    // The note under the second choice, one line as wide as its text.
    const Integer NoteHeight = WrappedHeight(FLabel4, 1 << 20);
    FLabel4->SetAutoSize(false);
    // The choices' column, as wide as the widest caption.
    Integer Column = CaptionedBoxWidth(FLabel4) + Indent;
    for (TXRadioButton* B : Buttons)
        Column = std::max(Column, CaptionedBoxWidth(B));
    // The pictures' size comes from FrameShown; before it runs this is the 32 set in Create.
    const Integer Picture = FInfoImages[0]->Width();
    // The text column starts at the designed InfoLeft, or further right when a wide caption would
    // reach it.
    const Integer BesideLeft = std::max(ScaleToDPI(InfoLeft), Margin + Column + ScaleToDPI(8));
    // Lays the choices out beside (or below) their choices, each row below
    // the last, at its designed top where Designed and there is room;
    // answers the bottom of the last row. Measures only, unless Apply.
    auto Place = [&](Integer Width, bool Beside, bool Designed, bool Apply) {
        const Integer PictureLeft = Beside ? BesideLeft : Margin + Indent;
        const Integer TextLeft = PictureLeft + Picture + Gap;
        // Kept at least 1, so a very narrow page still gives WrappedHeight a width to measure.
        const Integer TextWidth = std::max(Width - Right - TextLeft, 1);
        Integer Y = ScaleToDPI(ChoiceTops[0]);
        for (Integer I = 0; I < 3; ++I) {
            // With the designed tops, max keeps a row from overlapping a taller row above it: if
            // the first row ends at 150 (scaled), the second starts at 150 plus the gap rather
            // than at 136.
            const Integer Top = Designed ? std::max(Y, ScaleToDPI(ChoiceTops[I])) : Y;
            const Integer ButtonHeight = Buttons[I]->Height();
            Integer Bottom = Top + ButtonHeight;
            if (Apply)
                Buttons[I]->SetBounds(Margin, Top, Beside ? Column : Width - Right - Margin, ButtonHeight);
            if (I == 1) {
                if (Apply)
                    FLabel4->SetBounds(Margin + Indent, Bottom + ScaleToDPI(3), Column - Indent, NoteHeight);
                Bottom += ScaleToDPI(3) + NoteHeight;
            }
            // Below the choice, the picture and its text start a little lower.
            const Integer InfoTop = Beside ? Top : Bottom + ScaleToDPI(6);
            const Integer TextHeight = WrappedHeight(FExplanations[I], TextWidth);
            if (Apply) {
                FInfoImages[I]->SetBounds(PictureLeft, InfoTop, Picture, Picture);
                FExplanations[I]->SetBounds(TextLeft, InfoTop, TextWidth, TextHeight);
            }
            // A row ends at whichever is lowest: the button with its note, the picture, or the
            // explanation.
            Bottom = std::max({ Bottom, InfoTop + Picture, InfoTop + TextHeight });
            Y = Bottom + Gap;
        }
        // The gap added after the last row is taken back, so the answer is that row's bottom.
        return Y - Gap;
    };
    // Twice: a scroll bar the page shows or hides changes the group's width.
    for (Integer Pass = 0; Pass < 2; ++Pass) {
        const Integer Width = FSelectActionGroupBox->ClientWidth();
        const Integer Room = ContentRect().Height();
        // A page that has no size yet is left alone; the next resize arranges it.
        if (Width <= 0 || Room <= 0)
            break;
        // The designed layout where it fits; else the explanations packed
        // beside their choices; else below them; else the shorter.
        struct TTry {
            bool Beside, Designed;
        };
        const TTry Tries[] = { { true, true }, { true, false }, { false, false } };
        std::optional<TTry> Chosen;
        Integer Bottom = 0, Shortest = 0;
        TTry ShortestTry = Tries[2];
        for (const TTry& T : Tries) {
            // A beside layout is skipped when its text would be narrower than LeastTextWidth. For
            // example, at a width of 600 with Right 8, BesideLeft 296, Picture 32 and Gap 12, the
            // text has 252, which is enough.
            if (T.Beside && Width - Right - (BesideLeft + Picture + Gap) < ScaleToDPI(LeastTextWidth))
                continue;
            Bottom = Place(Width, T.Beside, T.Designed, false);
            // Shortest at 0 means that nothing has been measured yet; the fallback stays
            // below-the-choices when no try was measured.
            if (!Shortest || Bottom < Shortest) {
                Shortest = Bottom;
                ShortestTry = T;
            }
            // The first try whose bottom plus a margin fits the room is used; otherwise the loop
            // ends with the shortest one.
            if (Bottom + Margin <= Room) {
                Chosen = T;
                break;
            }
        }
        const TTry Use = Chosen.value_or(ShortestTry);
        Bottom = Place(Width, Use.Beside, Use.Designed, true);
        // The box is never shorter than the room, and it grows past it when the layout needs more,
        // which makes the page scroll.
        FSelectActionGroupBox->SetHeight(std::max(Room, Bottom + Margin));
        // An unchanged client width means that no scroll bar appeared or vanished, so a second
        // pass would give the same layout.
        if (FSelectActionGroupBox->ClientWidth() == Width)
            break;
    }
    FArranging = false;
}

void TXDRActionFrm::FrameShown()
{
    inherited::FrameShown();
    // Only the first explanation, the default choice's, is set in bold.
    FLabel1->Font()->SetStyle(FLabel1->Font()->Style() | StyleBit(fsBold));
    const Integer Size = ScaleToDPI(32);
    for (TXImage* Info : FInfoImages) {
        Info->SetWidth(Size);
        Info->SetHeight(Size);
        Info->SetImageSize(Size);
        Info->AssignBestImage(SkinInfoImages());
    }
    // The pictures have a new size now, and Place reads it from FInfoImages[0], so the layout is
    // done again.
    ArrangeChoices();
}

void TXDRActionFrm::ProcessUpdateDataNotification(IXNotification* Msg)
{
    inherited::ProcessUpdateDataNotification(Msg);
    // Each update-data request is answered with the current choice, even when it has not changed.
    SendSelectedAction();
}

void TXDRActionFrm::ActionBtnClick(TObject* Sender)
{
    // The button a choice unchecked tells nothing.
    if (auto* Button = dynamic_cast<TXRadioButton*>(Sender); Button && !Button->Checked())
        return;
    // A sender that is not a radio button passes the check and also broadcasts.
    SendSelectedAction();
}

Byte TXDRActionFrm::SelectedAction() const
{
    // The checks run in this order, and anything but the two image options, including no button
    // checked, counts as 0.
    if (FCreateDiskImageBtn->Checked())
        return 1;
    if (FRecoverDiskImageBtn->Checked())
        return 2;
    return 0;
}

void TXDRActionFrm::SendSelectedAction()
{
    // The page itself is the notification's sender, and the aspect carries the number from
    // SelectedAction.
    Broadcast(NewNotification(New<TXDRSelectedActionAspect>(SelectedAction()), this).Get());
}
