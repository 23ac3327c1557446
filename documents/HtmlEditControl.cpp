/*
 * Shows one HTML file in a Chromium page and, when editable, lets the user change it in place.
 * After a load a script in the application world installs listeners and turns design mode on;
 * later operations are either engine actions or further scripts sent through evaluate(), which
 * waits in a local event loop for the answer. News from the page travels the other way as console
 * messages marked with a random prefix. Work started from inside an engine callback is posted to
 * the event loop first, because it may run script and wait. A load serial discards answers of
 * earlier loads, and window.__qm in the page holds the dirty flag and a pending large paste.
 */
#include "documents/HtmlEditControl.h"

#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "documents/DocumentPageFormat.h"
#include "documents/EditCommandSender.h"
#include <QDebug>

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <memory>

// The engine page behind the control: it pins the main frame to one address, refuses new windows,
// and turns the console into the channel from page script to C++.
class HtmlEditPage : public QWebEnginePage {
public:
    HtmlEditPage(QWebEngineProfile* profile, HtmlEditControl* view) : QWebEnginePage(profile, view), view_(view) {}
    // Must be set before load(), since the request for that very address is checked against it.
    QUrl allowed;

protected:
    // The test covers the main frame alone; frames inside the document may load what they name.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(type);
        // Only the loads the control makes itself; links, history keys and
        // anything a page asks for go nowhere.
        return !isMainFrame || url == allowed;
    }
    // Null refuses the window that a link or the page asks for.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        if (view_) view_->onConsole(message);
    }

private:
    // Guarded, because the engine can still report a message while the view is going away.
    QPointer<HtmlEditControl> view_;
};

HtmlEditControl::HtmlEditControl(QWidget* parent, bool editable) : QWebEngineView(parent), editable_(editable)
{
    // 64 random bits in hexadecimal, giving a prefix such as qm1f3a: that a document cannot
    // foresee. onConsole() drops lines that do not start with it.
    nonce_ = QStringLiteral("qm%1:").arg(QRandomGenerator::global()->generate64(), 0, 16);
    profile_ = new QWebEngineProfile(this); // no storage name: off the record
    page_ = new HtmlEditPage(profile_, this);
    QWebEngineSettings* s = page_->settings();
    // This stops the scripts of the document itself. Those sent to the application world with
    // runJavaScript() still run, and the whole control depends on them.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // A file dropped on the editor would otherwise be opened in place of the document.
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Applies to pages that declare no character set of their own.
    s->setDefaultTextEncoding(QStringLiteral("GBK"));
    setPage(page_);
    connect(page_, &QWebEnginePage::loadFinished, this, &HtmlEditControl::onLoadFinished);
    commander = new EditCommandSender(this);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// The parts are taken down by hand, because children left to QObject are destroyed in the order
// they were added, which would put the profile before the page.
HtmlEditControl::~HtmlEditControl()
{
    // Set first: a script callback can still be called while the page is destroyed, and the
    // handlers test this flag before they touch anything.
    dying_ = true;
    delete commander;
    commander = nullptr;
    // The page goes before its profile.
    setPage(nullptr);
    delete page_;
    page_ = nullptr;
}

// Makes a script string literal, quotes included, by writing a JSON array of one string and
// cutting off its brackets: a"b becomes ["a\"b"] and then "a\"b". Text placed in a script goes
// through here, so that quotes, backslashes and line breaks cannot end the literal early.
QString HtmlEditControl::quoted(const QString& text)
{
    const QByteArray j = QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(j.mid(1, j.size() - 2));
}

// Starts a load and returns at once; loaded() tells the result. Until then loading_ makes
// evaluate() wait, and the raised serial invalidates answers still due from the previous document.
void HtmlEditControl::loadFromFile(const QString& path)
{
    file_ = path;
    loaded_ = false;
    loadOk_ = false;
    loading_ = true;
    ++loadSerial_;
    // The size on disk, 0 for a missing file; the characters of large pastes are counted apart
    // from it and start again at zero.
    loadedBytes_ = QFileInfo(path).size();
    pastedChars_ = 0;
    const QUrl url = QUrl::fromLocalFile(path);
    page_->allowed = url;
    page_->load(url);
}

namespace {

// A large paste of text, taken from the engine (whose own paste of plain
// text slows down with the square of its length): the paste event keeps the
// text, then runLargePaste() puts it in block by block. Each block is a
// <div> of lines ended by <br>, blanks and tabs kept visible; the text goes
// where the caret is (a paragraph is split there), over the selection.
// Cancelled, everything is taken back as it was.
const char* const kLargePasteScript = R"JS(
window.__qm.big=null;
document.addEventListener('paste',function(e){
 var d=e.clipboardData;if(!d)return;
 var t=d.getData('text/plain')||'',rich=Array.prototype.indexOf.call(d.types||[],'text/html')>=0;
 if(t.length<=(rich?RICH_LIMIT:PLAIN_LIMIT))return;
 e.preventDefault();e.stopImmediatePropagation();
 var s=getSelection();
 window.__qm.big={text:t.replace(/\r\n?/g,'\n'),pos:0,range:s.rangeCount?s.getRangeAt(0).cloneRange():null,nodes:[]};
 console.log(n+'paste:'+window.__qm.big.text.length);
},true);
window.__qm.line=function(s){
 s=s.replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;');
 s=s.replace(/ {2,}/g,function(m){var r='';for(var k=0;k<m.length;k++)r+=(k&1)?' ':'\u00a0';return r;});
 s=s.replace(/^ /,'\u00a0').replace(/ $/,'\u00a0');
 return s.replace(/\t/g,'<span style="white-space:pre">\t</span>');
};
window.__qm.pasteStep=function(){
 var b=window.__qm.big;if(!b)return -1;
 var t=b.text;if(b.pos>=t.length)return b.pos;
 var end=Math.min(t.length,b.pos+CHUNK);
 if(end<t.length){var nl=t.lastIndexOf('\n',end-1);if(nl>=b.pos)end=nl+1;
  while(end-2>=b.pos&&t.charAt(end-2)==='\n')end--;}
 var lines=t.substring(b.pos,end).split('\n');if(lines.length>1&&lines[lines.length-1]==='')lines.pop();
 var h='';for(var i=0;i<lines.length;i++)h+=(i?'<br>':'')+window.__qm.line(lines[i]);
 if(lines[lines.length-1]==='')h+='<br>';
 var div=document.createElement('div');div.innerHTML=h;
 if(!b.nodes.length){
  var r=b.range;
  if(!r||!document.body.contains(r.startContainer)){r=document.createRange();r.selectNodeContents(document.body);r.collapse(false);}
  b.removed=r.collapsed?null:r.extractContents();
  var blk=r.startContainer.nodeType===1?r.startContainer:r.startContainer.parentNode;
  while(blk&&blk!==document.body&&!/^(P|H[1-6]|PRE|ADDRESS)$/.test(blk.nodeName))blk=blk.parentNode;
  if(blk&&blk!==document.body){
   var tail=document.createRange();tail.setStart(r.startContainer,r.startOffset);tail.setEndAfter(blk);
   var rest=tail.extractContents().firstChild;
   if(rest&&!rest.textContent&&!rest.querySelector('img,table,hr,embed'))rest=null;
   b.block=blk;b.rest=rest;blk.parentNode.insertBefore(div,blk.nextSibling);
   if(rest)div.parentNode.insertBefore(rest,div.nextSibling);
  }else r.insertNode(div);
 }else{var last=b.nodes[b.nodes.length-1];last.parentNode.insertBefore(div,last.nextSibling);}
 b.nodes.push(div);b.pos=end;
 void document.body.offsetHeight;
 return b.pos;
};
window.__qm.pasteEnd=function(cancel){
 var b=window.__qm.big;window.__qm.big=null;if(!b||!b.nodes.length)return true;
 if(cancel){
  var first=b.nodes[0];
  if(b.block){
   if(b.removed)b.block.appendChild(b.removed);
   if(b.rest){while(b.rest.firstChild)b.block.appendChild(b.rest.firstChild);b.rest.parentNode.removeChild(b.rest);}
  }else if(b.removed)first.parentNode.insertBefore(b.removed,first);
  for(var i=0;i<b.nodes.length;i++)b.nodes[i].parentNode.removeChild(b.nodes[i]);
  return true;
 }
 var r=document.createRange();r.selectNodeContents(b.nodes[b.nodes.length-1]);r.collapse(false);
 var s=getSelection();s.removeAllRanges();s.addRange(r);
 if(!window.__qm.dirty){window.__qm.dirty=true;console.log(n+'edited');}
 return true;
};
)JS";

} // namespace

void HtmlEditControl::onLoadFinished(bool ok)
{
    // Each finish starts a new answer: one of an earlier load or finish,
    // still on its way, is dropped.
    ++loadSerial_;
    // The test for window.__qm installs the listeners once per document, even if the engine
    // reports several finishes for it. They listen in the capture phase, ahead of handlers on the
    // elements. A click on an internal link is cancelled in both modes but reported only when the
    // control is not editable. The marker %1 is the message prefix, %2 the editable flag and %3
    // the large paste code, which is empty for a view that is only read.
    if (ok) {
        // Design mode, the change watch and the link catcher, in the
        // application's world.
        const QString script =
            QStringLiteral(
                "(function(){var n=%1;if(!window.__qm){window.__qm={dirty:false};"
                "document.addEventListener('input',function(){if(!window.__qm.dirty){window.__qm.dirty=true;"
                "console.log(n+'edited');}},true);"
                "document.addEventListener('click',function(e){var t=e.target;while(t&&t.nodeName!=='A')t=t.parentNode;"
                "if(!t||!t.getAttribute)return;var h=t.getAttribute('href')||'';"
                "if(h.toLowerCase().indexOf('\\\\\\\\quillmarch:')===0){e.preventDefault();"
                "if(!%2)console.log(n+'link:'+h);}},true);"
                // Tab and Shift+Tab in a table cell go to the next or the
                // previous cell, its content selected; Tab in the last cell
                // adds a row.
                "if(%2)document.addEventListener('keydown',function(e){"
                "if(e.key!=='Tab'||e.ctrlKey||e.altKey||e.metaKey)return;var s=getSelection();if(!s.rangeCount)return;"
                "var td=s.anchorNode;while(td&&td.nodeName!=='TD'&&td.nodeName!=='TH')td=td.parentNode;if(!td)return;"
                "var tr=td.parentNode,t=tr;while(t&&t.nodeName!=='TABLE')t=t.parentNode;if(!t)return;"
                "e.preventDefault();var cs=[];for(var i=0;i<t.rows.length;i++)"
                "for(var j=0;j<t.rows[i].cells.length;j++)cs.push(t.rows[i].cells[j]);"
                "var k=cs.indexOf(td),to=null;if(e.shiftKey){if(k>0)to=cs[k-1];}else if(k<cs.length-1){to=cs[k+1];}"
                "else{var last=t.rows[t.rows.length-1],nr=last.parentNode.insertRow(last.sectionRowIndex+1);"
                "for(var i=0;i<last.cells.length;i++){var c=nr.insertCell(-1);c.innerHTML='&nbsp;';"
                "c.colSpan=last.cells[i].colSpan;}to=nr.cells[0];"
                "if(!window.__qm.dirty){window.__qm.dirty=true;console.log(n+'edited');}}"
                "if(!to)return;var r=document.createRange();r.selectNodeContents(to);s.removeAllRanges();s.addRange(r);"
                "},true);%3}"
                "if(%2)document.designMode='on';return true;})()")
                .arg(quoted(nonce_), editable_ ? QStringLiteral("true") : QStringLiteral("false"),
                     editable_ ? QString::fromLatin1(kLargePasteScript)
                                     .replace(QLatin1String("PLAIN_LIMIT"), QString::number(kPastePlainLimit))
                                     .replace(QLatin1String("RICH_LIMIT"), QString::number(kPasteRichLimit))
                                     .replace(QLatin1String("CHUNK"), QString::number(kPasteChunk))
                               : QString());
        // Run without waiting: this handler is called from inside the
        // engine, and a nested wait here holds the answer back for seconds.
        QPointer<HtmlEditControl> self(this);
        // Kept to recognise a stale answer: if this finish made the serial 2 and another load
        // raises it to 3, the callback carrying 2 does nothing.
        const int serial = loadSerial_;
        page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, serial](const QVariant&) {
            if (self && !self->dying_ && self->loadSerial_ == serial) self->finishLoad(true);
        });
        return;
    }
    // A failed load gets no script and no listeners, yet it still ends the waiting and is
    // announced through loaded(false).
    finishLoad(false);
}

void HtmlEditControl::finishLoad(bool ok)
{
    // Done from the event loop, not from inside the engine's call: the
    // handlers may run script and wait for it.
    QMetaObject::invokeMethod(
        this, [this, ok, serial = loadSerial_] {
            // The serial was taken when the call was posted, so a load begun in between is not
            // marked as finished by its predecessor.
            if (dying_ || serial != loadSerial_) return;
            // The flags change before the signal goes out, because waitLoaded() and handlers that
            // run script read them.
            loadOk_ = ok;
            loaded_ = true;
            loading_ = false;
            Q_EMIT loaded(ok);
        },
        Qt::QueuedConnection);
}

void HtmlEditControl::onConsole(const QString& message)
{
    // Splits off the prefix and dispatches on the rest: with the prefix qm1f3a:, the message
    // qm1f3a:paste:120000 leaves paste:120000, which starts a large paste of 120000 characters.
    if (!message.startsWith(nonce_)) return;
    const QString what = message.mid(nonce_.size());
    // Told from the event loop (see finishLoad).
    QMetaObject::invokeMethod(
        this, [this, what] {
            if (dying_) return;
            if (what == QLatin1String("edited")) Q_EMIT edited();
            else if (what.startsWith(QLatin1String("link:"))) Q_EMIT internalLinkClicked(what.mid(5));
            else if (what.startsWith(QLatin1String("paste:"))) runLargePaste(what.mid(6).toLongLong());
        },
        Qt::QueuedConnection);
}

// Blocks until loaded() or the timeout, with user input held back but other events running. The
// flags decide the result, not what ended the loop, so a timeout and a failed load both give
// false.
bool HtmlEditControl::waitLoaded(int timeoutMs)
{
    if (loaded_) return loadOk_;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &HtmlEditControl::loaded, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return loaded_ && loadOk_;
}

// Runs script and waits for its value, which makes the engine's asynchronous call usable in plain
// sequence. On a timeout or a failed load the value is invalid and ok is false, so a caller that
// must tell "no answer" from an empty answer has to pass ok. Other events run during the wait, so
// state may have changed when it returns.
QVariant HtmlEditControl::evaluate(const QString& script, bool* ok, int timeoutMs)
{
    // Script for the page that is loading waits for it, so it never runs in
    // the page before.
    if (loading_ && !waitLoaded()) {
        if (ok) *ok = false;
        return {};
    }
    // Shared between this call and the callback, since an answer later than the timeout arrives
    // when the locals are gone.
    struct Answer {
        bool done = false;
        QVariant value;
        QPointer<QEventLoop> loop;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        answer->done = true;
        answer->value = v;
        if (answer->loop) answer->loop->quit();
    });
    // Entered only while the answer is outstanding: a quit() sent before exec() would be lost, and
    // the loop would then run until the timeout.
    if (!answer->done) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A late answer now finds no loop to stop and just fills the shared record. No member is used
    // after this wait, because runLargePaste() allows for the control being deleted during it.
    answer->loop = nullptr;
    if (!answer->done) qWarning() << "html edit: a script did not answer in time";
    if (ok) *ok = answer->done;
    return answer->value;
}

QString HtmlEditControl::outerHtml(bool* ok, int timeoutMs)
{
    bool done = false;
    const QVariant v =
        evaluate(QStringLiteral("document.documentElement?document.documentElement.outerHTML:''"), &done, timeoutMs);
    // An empty page text counts as failure, which keeps saveToFile() from replacing a file with
    // nothing. The text starts at the root element, so a doctype is not part of it.
    if (ok) *ok = done && v.typeId() == QMetaType::QString && !v.toString().isEmpty();
    return v.toString();
}

bool HtmlEditControl::isUnchanged()
{
    if (!loaded_) return true; // nothing shown yet, nothing typed
    bool done = false;
    const QVariant v = evaluate(QStringLiteral("!!(window.__qm&&window.__qm.dirty)"), &done);
    // No answer counts as changed, so that a page that does not respond is not taken for one with
    // nothing to save.
    return done && !v.toBool();
}

// Also arms the notice again: the listeners send "edited" only when the flag goes from false to
// true, so the next input after this emits edited() once more.
void HtmlEditControl::markUnchanged()
{
    if (loaded_) evaluate(QStringLiteral("if(window.__qm)window.__qm.dirty=false;true"));
}

namespace {

// The table commands, run in the application world on the cell at the caret.
const char* const kTableScript =
    "(function(cmd){var s=window.getSelection();if(!s.rangeCount)return false;"
    "var td=s.anchorNode;while(td&&td.nodeName!=='TD'&&td.nodeName!=='TH')td=td.parentNode;if(!td)return false;"
    "var tr=td.parentNode,table=tr;while(table&&table.nodeName!=='TABLE')table=table.parentNode;if(!table)return false;"
    "var ci=td.cellIndex;"
    "function fill(c){c.innerHTML='&nbsp;';return c;}"
    "function caret(c){var r=document.createRange();r.selectNodeContents(c);r.collapse(true);"
    "s.removeAllRanges();s.addRange(r);}"
    "function drop(){if(!table.rows.length)table.parentNode.removeChild(table);}"
    "switch(cmd){"
    "case 'row':{var nr=tr.parentNode.insertRow(tr.sectionRowIndex+1);"
    "for(var i=0;i<tr.cells.length;i++){var c=fill(nr.insertCell(-1));c.colSpan=tr.cells[i].colSpan;}"
    "caret(nr.cells[0]);break;}"
    "case 'col':{for(var i=0;i<table.rows.length;i++){var r=table.rows[i];"
    "fill(r.insertCell(Math.min(ci+1,r.cells.length)));}break;}"
    "case 'cell':{caret(fill(tr.insertCell(ci+1)));break;}"
    "case 'delrows':{var ri=tr.rowIndex;tr.parentNode.removeChild(tr);drop();"
    "if(table.rows.length)caret(table.rows[Math.min(ri,table.rows.length-1)].cells[0]);break;}"
    "case 'delcols':{var ri=tr.rowIndex;for(var i=table.rows.length-1;i>=0;i--){var r=table.rows[i];"
    "if(ci<r.cells.length)r.deleteCell(ci);if(!r.cells.length)r.parentNode.removeChild(r);}drop();"
    "var r=table.rows[Math.min(ri,table.rows.length-1)];if(r&&r.cells.length)caret(r.cells[Math.min(ci,r.cells.length-1)]);"
    "break;}"
    "case 'delcells':{tr.deleteCell(ci);if(tr.cells.length)caret(tr.cells[Math.min(ci,tr.cells.length-1)]);"
    "else{tr.parentNode.removeChild(tr);drop();}break;}"
    "case 'merge':{var rg=s.getRangeAt(0),cs=[];for(var i=0;i<tr.cells.length;i++)"
    "if(rg.intersectsNode(tr.cells[i]))cs.push(tr.cells[i]);if(cs.length<2)return false;"
    "var first=cs[0],span=first.colSpan,blank=function(h){return h.replace(/&nbsp;|\\s/g,'')==='';};"
    "for(var i=1;i<cs.length;i++){span+=cs[i].colSpan;var h=cs[i].innerHTML;"
    "if(!blank(h))first.innerHTML=blank(first.innerHTML)?h:first.innerHTML+' '+h;tr.removeChild(cs[i]);}"
    "first.colSpan=span;caret(first);break;}"
    "case 'split':{if(td.colSpan<=1&&td.rowSpan<=1)return false;"
    "var k=td.colSpan,rs=td.rowSpan,ri=tr.rowIndex;td.colSpan=1;td.rowSpan=1;"
    "for(var i=1;i<k;i++)fill(tr.insertCell(td.cellIndex+1));"
    "for(var j=1;j<rs&&ri+j<table.rows.length;j++){var r=table.rows[ri+j];"
    "for(var i=0;i<k;i++)fill(r.insertCell(Math.min(ci,r.cells.length)));}"
    "break;}"
    "default:return false;}"
    "if(window.__qm)window.__qm.dirty=true;return true;})(%1)";

} // namespace

bool HtmlEditControl::tableCommand(TableCommand command)
{
    // Indexed by the value of the enum, so the order here must follow the order of its members;
    // each name is a case label in the script.
    static const char* const names[] = {"row", "col", "cell", "delrows", "delcols", "delcells", "merge", "split"};
    bool ok = false;
    // False means nothing was done: the caret is in no table, a merge touches fewer than two cells
    // of the caret's row, or the cell to split has no span. Merging spans of 1 and 2 leaves one
    // cell spanning 3, with non-blank contents joined by a space. Splitting a cell 3 columns wide
    // and 2 rows high adds 2 blank cells beside it and 3 in the next row. Success sets the dirty
    // flag directly and sends no "edited", so the caller has to report the change.
    const QVariant r = evaluate(QString::fromLatin1(kTableScript).arg(quoted(QLatin1String(names[int(command)]))), &ok);
    return ok && r.toBool();
}

bool HtmlEditControl::setBodyAttribute(const QString& name, const QString& value)
{
    bool ok = false;
    // Both values go in with a single arg() call; in chained calls a %2 inside the name would be
    // taken for the next marker. As with the table commands, the dirty flag is set without
    // emitting edited().
    const QVariant r = evaluate(QStringLiteral("(function(n,v){var b=document.body;if(!b)return false;b.setAttribute(n,v);"
                                               "if(window.__qm)window.__qm.dirty=true;return true;})(%1,%2)")
                                    .arg(quoted(name), quoted(value)),
                                &ok);
    return ok && r.toBool();
}

// A missing attribute, a page without a body and a script that did not answer all come back as an
// empty string.
QString HtmlEditControl::bodyAttribute(const QString& name)
{
    return evaluate(QStringLiteral("(function(n){var b=document.body;return b?(b.getAttribute(n)||''):'';})(%1)").arg(quoted(name)))
        .toString();
}

void HtmlEditControl::findText(const QString& text, bool backward, const std::function<void(bool found)>& found)
{
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    // The search answers later, after this method has returned, so whatever the callback refers to
    // must still exist then. An empty callback is allowed.
    page_->findText(text, flags, [found](const QWebEngineFindTextResult& r) {
        if (found) found(r.numberOfMatches() > 0);
    });
}

void HtmlEditControl::cut() { page_->triggerAction(QWebEnginePage::Cut); }
void HtmlEditControl::copy() { page_->triggerAction(QWebEnginePage::Copy); }
// The paste raises the page's paste event, where the listener installed at load may take a long
// text over and hand it to runLargePaste().
void HtmlEditControl::paste() { page_->triggerAction(QWebEnginePage::Paste); }
// Undo and redo follow the engine's own history, in which direct DOM changes such as those of the
// table and body scripts are not recorded.
void HtmlEditControl::undo() { page_->triggerAction(QWebEnginePage::Undo); }
void HtmlEditControl::redo() { page_->triggerAction(QWebEnginePage::Redo); }

// The event is accepted even without a popup, so it does not travel on to the parent.
void HtmlEditControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (popup_) popup_->popup(event->globalPos());
    event->accept();
}

void HtmlEditControl::childEvent(QChildEvent* event)
{
    // The engine's render widget takes the keys: watch it for Alt with the
    // history keys.
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

bool HtmlEditControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // In a browser Alt with an arrow key moves through the history, which would leave the
        // document being edited. Both event types are swallowed: accepting the override keeps a
        // shortcut from taking the key, and the key press that follows is then stopped here too.
        if ((k->modifiers() & Qt::AltModifier)
            && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Backspace
                || k->key() == Qt::Key_Delete)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(event);
        if (popup_) popup_->popup(c->globalPos());
        // Ends the event here, with or without a popup, so the engine's own menu does not appear.
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}

// Nothing is written unless the page delivered its mark-up, so an existing file survives a script
// that fails. The dirty flag stays as it is; clearing it is left to markUnchanged().
bool HtmlEditControl::saveToFile(const QString& path)
{
    bool ok = false;
    const QString html = outerHtml(&ok);
    return ok && WriteBinaryFile(path, DocumentPage::EncodePage(html));
}

// Puts in the text that the page's paste listener kept in window.__qm.big; only its length was
// sent over. Each round inserts one block and lets the progress window react, then pasteEnd()
// either completes the paste or restores the document.
void HtmlEditControl::runLargePaste(qint64 chars)
{
    // The waits below process events, so a second message could arrive in the middle of a paste;
    // this flag turns it away.
    if (chars <= 0 || pasting_) return;
    pasting_ = true;
    // Counted in advance and taken back below if the paste is cancelled.
    pastedChars_ += chars;
    QPointer<HtmlEditControl> self(this);
    // Rounded up, so two and a half chunks count as 3 steps. It is an estimate: blocks are cut
    // back to a line end and can be shorter than a chunk.
    const int steps = int((chars + kPasteChunk - 1) / kPasteChunk);
    bool cancelled = false;
    {
        // The inner scope ends the progress display before the paste is completed and announced.
        LongWork work(window(), QStringLiteral("正在粘贴……"), steps, true);
        // Known to be long from its size: the progress shows at once.
        if (chars > kPasteChunk) work.showNow();
        int done = 0;
        while (self) {
            bool ok = false;
            // Returns the position reached, or -1 when no paste is pending. A block ends at its
            // last line break, and a run of blank lines is left to the next block so that none
            // vanish at the seam: with a chunk of 6, "ab\n\n\ncd" gives "ab\n" and position 3,
            // then "\n\ncd" and position 7. Each block may take up to two minutes.
            const qint64 at = evaluate(QStringLiteral("window.__qm.pasteStep()"), &ok, 120000).toLongLong();
            // The control can be deleted while the script is awaited; from then on no member may
            // be used.
            if (!self) return;
            if (!ok || at < 0) {
                cancelled = true;
                break;
            }
            ++done;
            // Tested before the end of the text, so a cancel during the last block still takes
            // everything back.
            if (!work.step(done)) {
                cancelled = true;
                break;
            }
            // Both numbers count the text after its line ends were reduced to \n, so the last
            // block reaches the total exactly.
            if (at >= chars) break;
        }
        work.finish();
    }
    if (!self) return;
    // With true, the blocks are removed, the replaced selection returns and a split paragraph is
    // joined again. With false, the caret goes to the end of the last block and the page reports
    // "edited" itself, because inserting nodes by script raises no input event.
    evaluate(QStringLiteral("window.__qm.pasteEnd(%1)").arg(cancelled ? QStringLiteral("true") : QStringLiteral("false")),
             nullptr, 120000);
    if (cancelled) pastedChars_ -= chars;
    pasting_ = false;
    // Sent last, when the flag and the count are settled, so a handler finds the paste finished.
    Q_EMIT largePasteDone(!cancelled);
}
