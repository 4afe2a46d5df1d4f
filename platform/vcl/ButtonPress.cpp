/*
 * Tracks a single press and who holds it: nobody, the pointer or Space. Each step returns whether
 * the pressed look changed and whether it clicked. Release, ReleaseKey and Cancel all finish
 * through End, which drops the hold. A step that does not fit the current holder returns an empty
 * step and changes nothing.
 */
#include "platform/vcl/ButtonPress.h"

TPressStep TButtonPress::Press(bool Inside)
{
    if (Held() || !Inside)
        return {};
    FBy = TBy::Pointer;
    FInside = true;
    return { .Changed = true };
}

TPressStep TButtonPress::Move(bool Inside)
{
    // A press held by Space ignores pointer moves, and a move that stays on the same side of the
    // hit test changes nothing.
    if (FBy != TBy::Pointer || Inside == FInside)
        return {};
    FInside = Inside;
    return { .Changed = true };
}

TPressStep TButtonPress::Release(bool Inside)
{
    if (FBy != TBy::Pointer)
        return {};
    return End(Inside);
}

TPressStep TButtonPress::PressKey()
{
    if (Held())
        return {};
    FBy = TBy::Key;
    FInside = true;
    return { .Changed = true };
}

TPressStep TButtonPress::ReleaseKey()
{
    if (FBy != TBy::Key)
        return {};
    return End(true);
}

TPressStep TButtonPress::Cancel()
{
    if (!Held())
        return {};
    return End(false);
}

TPressStep TButtonPress::Hover(bool Over)
{
    if (Over == FHovered)
        return {};
    FHovered = Over;
    return { .Changed = true };
}

TPressStep TButtonPress::End(bool Click)
{
    // This is read before the reset so Changed reports the look that is going away. For example, a
    // press dragged out and let go outside was not drawn pressed, so Changed is false and the
    // button needs no repaint.
    const bool WasPressed = Pressed();
    FBy = TBy::None;
    FInside = false;
    return { .Changed = WasPressed, .Click = Click };
}
