#include "app/shots/mainwindow.h"

#include "core/login.h"
#include "core/usrprm.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QLibraryInfo>

using namespace Qt::Literals::StringLiterals;

namespace shots {

RussianDesktop::RussianDesktop()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    defaultFormats() = FormatSettings::fromLocale(russian);
    if (m_qt.load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_qt);
}

RussianDesktop::~RussianDesktop()
{
    QApplication::removeTranslator(&m_qt);
    QLocale::setDefault(m_previous);
    defaultFormats() = m_previousFormats;
}

std::unique_ptr<TfrmMain> adminMainWindow(int width, int height)
{
    CurrentUser().Name = kAdminUsr;
    CurrentUser().Rights.SetAdm();
    auto frm = std::make_unique<TfrmMain>();
    frm->ApplyUsrPrm();
    frm->setWindowTitle(u"Gildmore - [Admin]"_s);
    frm->resize(width, height);
    return frm;
}

} // namespace shots
