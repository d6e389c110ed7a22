// The search address of a keyword box, for the dispatcher and the workers.
#include <wx/textctrl.h>

#include "GuiCall.h"
#include "Language.h"
#include "PositionDlg.h"
#include "SearchUrl.h"

bool CPositionDlg::BuildSearchUrl(int nSlot, std::string& strUrl)
{
    // From a worker this reads the box through the GUI thread.
    const std::string keyword = CallOnGuiThread([this, nSlot] { return KeywordEdit(nSlot)->GetValue().utf8_string(); });
    return MakeSearchUrl(keyword, IsGerman(), strUrl);
}
