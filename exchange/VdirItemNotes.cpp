// What the reading of a vdir item names: the further items of its file
// (a second event, the other cards of a card file), the card of a card
// file that is the item, and the notes a pass says about it.
#include "exchange/VdirItem.h"
#include "exchange/VdirLines.h"

#include "exchange/VcardCodec.h"

#include <QHash>

// Each further item of a calendar file (a second VEVENT, a VTODO beside
// it) is named: a file takes part with its first item only.
void VdirItem::nameOthers() const
{
    const Lines& L = *lines_;
    static const QHash<QByteArray, QString> kinds{
        {"VEVENT", QStringLiteral("日程")}, {"VTODO", QStringLiteral("任务")}, {"VJOURNAL", QStringLiteral("便签")}};
    int depth = 0, begin = -1;
    QByteArray kind;
    QString subject;
    for (int i = 0; i < L.list.size(); ++i) {
        const VdirLine& l = L.list[i];
        const QByteArray v = l.value.trimmed().toUpper().toLatin1();
        if (l.name == "BEGIN" && ++depth == 2 && i != L.begin && kinds.contains(v)) {
            begin = i;
            kind = v;
            subject.clear();
        } else if (l.name == "END" && depth-- == 2 && begin >= 0) {
            const QString what
                = kinds.value(kind) + QStringLiteral("（") + QString::fromLatin1(kind) + QStringLiteral("）");
            note(subject.isEmpty()
                     ? QStringLiteral("文件中另有一项%1未同步：一个文件只同步其中的第一项").arg(what)
                     : QStringLiteral("文件中另有%1“%2”未同步：一个文件只同步其中的第一项").arg(what, subject));
            begin = -1;
        } else if (begin >= 0 && depth == 2 && l.name == "SUMMARY" && subject.isEmpty()) {
            subject = VcardCodec::unescapedText(l.value).trimmed();
        }
    }
}

// The card of a card file that is the item: its first card that holds a
// name or a value. The other cards are named; a file of blank cards holds
// no contact.
void VdirItem::pickCard(const QList<VcardCodec::ContentLine>& content, const QList<VcardCodec::CardSpan>& spans) const
{
    int chosen = -1, blank = 0;
    QStringList others;
    for (int i = 0; i < int(spans.size()); ++i) {
        const QList<VcardCodec::ContentLine> in = VcardCodec::linesIn(content, spans[i]);
        if (VcardCodec::blankCard(in))
            ++blank;
        else if (chosen < 0)
            chosen = i;
        else
            others << VcardCodec::nameOf(in);
    }
    if (chosen < 0) {
        problem_ = spans.size() > 1
            ? QStringLiteral("文件中的 %1 张名片都没有姓名也没有任何内容，不是联系人").arg(spans.size())
            : QStringLiteral("名片没有姓名也没有任何内容，不是联系人");
        return;
    }
    lines_->card = chosen;
    if (!spans[chosen].ended)
        note(spans[chosen].end < content.size() ? QStringLiteral("名片缺少 END:VCARD，读到下一张名片为止")
                                                : QStringLiteral("名片缺少 END:VCARD，读到文件末尾为止"));
    for (const QString& name : std::as_const(others))
        note(QStringLiteral("文件中另有名片“%1”未同步：一个文件只同步一张名片").arg(name));
    if (blank > 0) note(QStringLiteral("文件中另有 %1 张名片没有姓名也没有任何内容，未同步").arg(blank));
}

// Names what the reading left out; after kVdirNotes notes, counts them.
void VdirItem::note(const QString& text) const
{
    constexpr int kVdirNotes = 20;
    if (notes_.size() < kVdirNotes) {
        notes_ << text;
    } else {
        ++unnamedNotes_;
        const QString more = QStringLiteral("……另有 %1 项").arg(unnamedNotes_);
        if (notes_.size() == kVdirNotes)
            notes_ << more;
        else
            notes_.last() = more;
    }
}

QStringList VdirItem::notes() const
{
    ensure();
    return problem_.isEmpty() ? notes_ : QStringList();
}
