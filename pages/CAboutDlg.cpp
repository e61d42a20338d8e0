#include "pages/CAboutDlg.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include "pages/About.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "ui_About.h"

namespace velmora {
namespace {

// "关于 Velmora(&A)..." without its mnemonic and ellipsis, as a window title.
QString AboutTitle() {
    QString title = LoadedText(str::kAboutVelmora);
    title.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    title.remove(u'&');
    title.remove(QStringLiteral("..."));
    return title.trimmed();
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::About>()) {
    // The form is a page; the box holds it in a plain widget so that the template's layout and
    // texts stay exactly as the page has them before its own initialisation.
    auto* content = new QWidget(this);
    ui_->setupUi(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setWindowTitle(AboutTitle());
    NameAboutControls(this);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace velmora
