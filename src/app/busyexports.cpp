// The busy window's published operations, exported by name with C linkage so that a plugin library loaded
// at start-up reaches them (the program is linked with its symbols exported). Texts are NUL-terminated
// UTF-8; before the busy window exists every call does nothing (GetProgress answers 0).
#include "core/frmwait.h"

namespace {

TfrmWait *frmWait()
{
    return dynamic_cast<TfrmWait *>(&busy());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void WaitShow(const char *text)
{
    if (TfrmWait *w = frmWait())
        w->WaitShow(text ? text : "");
}

__attribute__((visibility("default"))) void WaitText(const char *text)
{
    if (TfrmWait *w = frmWait())
        w->WaitText(text ? text : "");
}

__attribute__((visibility("default"))) void WaitHide()
{
    if (TfrmWait *w = frmWait())
        w->WaitHide();
}

__attribute__((visibility("default"))) void SetProgress(unsigned char percent)
{
    if (TfrmWait *w = frmWait())
        w->SetProgress(percent);
}

__attribute__((visibility("default"))) int GetProgress()
{
    const TfrmWait *w = frmWait();
    return w ? w->GetProgress() : 0;
}

} // extern "C"
