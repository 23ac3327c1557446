#include "platform/ResultBox.h"

#include "platform/ResultList.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rows of the list a box shows before it scrolls, where the screen
// has room for them.
constexpr int kResultRowsShown = 24;

} // namespace

ResultBox::ResultBox(QWidget* parent, const QString& summary, const QStringList& lines, QMessageBox::Icon icon)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("resultBox"));
    setWindowTitle(QStringLiteral("墨舟"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    if (icon != QMessageBox::NoIcon) {
        auto* sign = new QLabel(this);
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QStyle::StandardPixmap pixmap = icon == QMessageBox::Warning ? QStyle::SP_MessageBoxWarning
            : icon == QMessageBox::Critical                                ? QStyle::SP_MessageBoxCritical
            : icon == QMessageBox::Question                                ? QStyle::SP_MessageBoxQuestion
                                                                           : QStyle::SP_MessageBoxInformation;
        sign->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(side, side));
        sign->setAlignment(Qt::AlignTop);
        body->addWidget(sign, 0, Qt::AlignTop);
    }
    result_ = new ResultList(this);
    result_->setResult(summary, lines);
    body->addWidget(result_, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // As wide as the widest of the first lines, as tall as the lines need,
    // within the screen.
    const QRect free = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics = result_->listView()->fontMetrics();
    int wide = 0;
    for (const QString& line : lines.mid(0, 200)) wide = std::max(wide, metrics.horizontalAdvance(line));
    for (const QString& line : summary.split(QLatin1Char('\n')))
        wide = std::max(wide, result_->summaryLabel()->fontMetrics().horizontalAdvance(line));
    const int width = std::clamp(wide + 120, 360, std::max(360, free.width() * 4 / 5));
    setMinimumWidth(std::min(360, free.width()));
    layout->activate();
    int height = sizeHint().height();
    if (!lines.isEmpty()) height += result_->listHeightFor(kResultRowsShown) - result_->listView()->sizeHint().height();
    resize(width, std::clamp(height, 0, free.height() - 40));
    // Not moved here: the box opens over the window that asked (a dialog
    // is centred on its parent only while nothing moved it), then is kept
    // on the screen as it shows.
}

void ResultBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame is known once the box shows.
    ResultList::keepOnScreen(this);
}
