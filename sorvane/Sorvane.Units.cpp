/*
 * Returns the fixed list of unit names in the order written, with comments grouping the units of
 * the wizard's window and of the update check. The vector is a function-local static, so it is
 * built once on the first call. Callers all get a const reference to that one vector.
 */
#include "sorvane/Sorvane.Units.h"

const std::vector<std::string>& SorvaneUnits()
{
    // C++ guarantees this initialisation happens once even when several threads make the first
    // call together.
    static const std::vector<std::string> Units {
        "Rtl.Format",
        "WinApi",
        "Forms",
        "XCore.Classes",
        "XCore.Errors",
        "XCore.App",
        "XCore.Version",
        "XCore.Locale",
        "XCode.Trek",
        "XCore.ScreenMetrics",
        "XCore.Streams",
        "XCore.Intervals",
        "XCore.Engine.Worker",
        "XClasses",
        "XSpark.Classes",
        "XSpark.Lg",
        "XCore.XMLObjects",
        "XCore.IO",
        "XCore.System",
        "XSpark.App",
        "XPlatform.Utils",
        "XMedia.Resample",
        "XMedia.Pixels",
        "XDR.Work.F",
        // The wizard's window, pages and dialogs.
        "Gdi.Fonts",
        "Gdi.FontFaces",
        "Themes",
        "XSpark.AppWizard",
        "XSpark.Skin",
        "XSpark.Skin.Data.Win",
        "XSpark.VCL.Skins",
        "XSpark.VCL",
        "XSkin",
        "XSpark.VCL.Forms",
        "XSpark.VCL.Panels",
        "XSpark.VCL.Buttons",
        "XSpark.VCL.Lists",
        "XSpark.VCL.Indicators",
        "XSpark.VCL.DragCursor",
        "XSpark.VCL.Dlgs.Help",
        "XExtCtrls",
        "XExtCtrls.GroupPanels",
        "XForms.MessageBox",
        // The update check: the network layer's parameter service, server
        // list and proxy settings.
        "XNetClasses",
        "XNet.Proxy",
    };
    return Units;
}
