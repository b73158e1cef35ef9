#include "platform/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <map>

#include "platform/Accessibility.h"
#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/Forms.h"
#include "platform/GraphicsInternal.h"
#include "platform/InputFilter.h"
#include "platform/QtHost.h"

namespace {

template <class TWidget>
std::unique_ptr<TControlHost> pMakeHost() {
  return std::make_unique<TControlHost>(new TWidget);
}

// A push button is never drawn pressed in for being checked: one that is
// one of a choice tells assistive technology so, and shows it otherwise.
class TPushButtonWidget : public QPushButton {
 protected:
  // Return on a button with the focus presses it, as Space does; one of a
  // choice leaves Return to the window's default button, as a radio button
  // does.
  void keyPressEvent(QKeyEvent* pEvent) override {
    const bool bReturn = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    if (bReturn && !autoExclusive() && (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      click();
      return;
    }
    QPushButton::keyPressEvent(pEvent);
  }
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_On;
    painter.drawControl(QStyle::CE_PushButton, option);
  }
};

}  // namespace

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The face is always see-through: a label that fills its background
  // paints it itself, one that shows its parent leaves it alone.
  vSetTransparentFace(true);
  vSetAccessibleRole(this, arStaticText);
  // A label with a click or double-click handler is a button to the keys.
  vSetAccessiblePress(this, [this] { return Enabled() && (OnClick || OnDblClick); });
  Font.OnChange = [this] { vChanged(); };
  vFitSize();
}

TLabel::~TLabel() { Font.OnChange = nullptr; }

void TLabel::SetCaption(const String& caption) {
  m_strCaption = caption;
  vSetAccessibleText(this, caption, String());
  vChanged();
}

void TLabel::SetFocusControl(TControl* pControl) {
  if (auto* pLabel = pWidgetOf<TPaintedWidget>(this)) {
    vSetLabelFor(pLabel, pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr);
  }
}

void TLabel::SetAlignment(TAlignment alignment) {
  m_Alignment = alignment;
  Invalidate();
}

void TLabel::SetAutoSize(bool autoSize) {
  m_bAutoSize = autoSize;
  vChanged();
}

void TLabel::SetTransparent(bool transparent) {
  m_bTransparent = transparent;
  Invalidate();
}

void TLabel::SetColor(TColor color) {
  m_bParentColor = false;
  TGraphicControl::SetColor(color);
}

TCanvas* TLabel::Canvas() {
  TCanvas* pCanvas = TControlFace::Canvas();
  pCanvas->Font = Font;
  return pCanvas;
}

void TLabel::vChanged() {
  vFitSize();
  Invalidate();
}

void TLabel::vFitSize() {
  if (!m_bAutoSize) return;
  TCanvas* pCanvas = Canvas();
  SetBounds(Left(), Top(), pCanvas->TextWidth(m_strCaption), pCanvas->TextHeight(m_strCaption));
}

void TLabel::Paint() {
  TCanvas* pCanvas = Canvas();
  if (!m_bTransparent && !m_bParentColor) {
    pCanvas->Brush.SetColor(Color());
    pCanvas->FillRect(ClientRect());
  }
  pCanvas->Brush.SetStyle(bsClear);
  if (!Enabled()) pCanvas->Font.SetColor(clGrayText);
  const int iSpare = ClientWidth() - pCanvas->TextWidth(m_strCaption);
  int x = 0;
  if (m_Alignment == taRightJustify) x = iSpare;
  if (m_Alignment == taCenter) x = iSpare / 2;
  pCanvas->TextOut(x, 0, m_strCaption);
}

// ---- TButton ----

// Watches the window the button sits in for an Enter that no control took.
// The window changes whenever the button or one of its parents is moved, so
// it is looked up again whenever the button is shown or re-parented.
class TButton::TDefaultKey : public QObject {
 public:
  explicit TDefaultKey(TButton& button) : m_Button(button) {
    if (QWidget* pWidget = pWidgetOf<QWidget>(&m_Button)) pWidget->installEventFilter(this);
    vWatchWindow();
  }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    QWidget* pWidget = pWidgetOf<QWidget>(&m_Button);
    if (pWidget == nullptr) return false;
    if (pWatched == pWidget) {
      if (pEvent->type() == QEvent::Show || pEvent->type() == QEvent::ParentChange) vWatchWindow();
      return false;
    }
    if (pWatched != m_pWindow || pEvent->type() != QEvent::KeyPress || !m_Button.Default()) return false;
    const int key = static_cast<QKeyEvent*>(pEvent)->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !pWidget->isVisible() || !pWidget->isEnabled()) {
      return false;
    }
    m_Button.Click();
    return true;
  }

 private:
  void vWatchWindow() {
    QWidget* pWidget = pWidgetOf<QWidget>(&m_Button);
    QWidget* pWindow = pWidget != nullptr ? pWidget->window() : nullptr;
    if (pWindow == m_pWindow) return;
    if (m_pWindow) m_pWindow->removeEventFilter(this);
    m_pWindow = pWindow;
    if (m_pWindow) m_pWindow->installEventFilter(this);
  }

  TButton& m_Button;
  QPointer<QWidget> m_pWindow;
};

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<TPushButtonWidget>(), true) {
  QPushButton* pButton = pWidgetOf<QPushButton>(this);
  QObject::connect(pButton, &QPushButton::clicked, [this] { Click(); });
  // No button but the Default one draws itself as the default.
  pButton->setAutoDefault(false);
  vBindFont(Font, pButton);
}

TButton::~TButton() = default;

String TButton::Caption() const {
  QPushButton* pButton = pWidgetOf<QPushButton>(this);
  return pButton != nullptr ? strFromQString(pButton->text()) : String();
}

void TButton::SetCaption(const String& caption) {
  if (QPushButton* pButton = pWidgetOf<QPushButton>(this)) {
    pButton->setText(qsFromString(caption));
    vFollowCaption(pButton);
  }
}

void TButton::SetDefault(bool isDefault) {
  m_bDefault = isDefault;
  if (isDefault && !m_pDefaultKey) m_pDefaultKey = std::make_unique<TDefaultKey>(*this);
  if (QPushButton* pButton = pWidgetOf<QPushButton>(this)) pButton->setDefault(isDefault);
}

void TButton::Click() {
  if (ModalResult != mrNone) {
    for (TControl* pControl = Parent(); pControl != nullptr; pControl = pControl->Parent()) {
      if (auto* pForm = dynamic_cast<TForm*>(pControl)) {
        pForm->SetModalResult(ModalResult);
        break;
      }
    }
  }
  vFireEvent(OnClick, this);
}

// ---- TEdit ----

namespace {

// Qt draws a password with its style's character; one style per character
// in use, kept until the application ends (widgets do not own their style).
QStyle* pPasswordStyle(char passwordChar) {
  class TPasswordStyle : public QProxyStyle {
   public:
    explicit TPasswordStyle(char passwordChar) : m_cChar(passwordChar) {}
    int styleHint(StyleHint hint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override {
      if (hint == SH_LineEdit_PasswordCharacter) return QChar::fromLatin1(m_cChar).unicode();
      return QProxyStyle::styleHint(hint, pOption, pWidget, pReturn);
    }

   private:
    char m_cChar;
  };
  static std::map<char, QPointer<QStyle>> styles;
  QPointer<QStyle>& pStyle = styles[passwordChar];
  if (!pStyle) {
    pStyle = new TPasswordStyle(passwordChar);
    pStyle->setParent(qApp);
  }
  return pStyle;
}

// Qt's limit when an edit has none.
constexpr int kUnlimitedLength = 32767;

}  // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QLineEdit>(), true) {
  QLineEdit* pEdit = pWidgetOf<QLineEdit>(this);
  QObject::connect(pEdit, &QLineEdit::textChanged, [this] { vFireEvent(OnChange, this); });
  vBindFont(Font, pEdit);
  m_pInput = std::make_unique<TInputFilter>(
      this, TInputEvents{&OnKeyDown, &OnKeyPress, &OnEnter, &OnExit, nullptr}, pEdit, pEdit);
}

TEdit::~TEdit() = default;

String TEdit::Text() const {
  QLineEdit* pEdit = pWidgetOf<QLineEdit>(this);
  return pEdit != nullptr ? strFromQString(pEdit->text()) : String();
}

void TEdit::SetText(const String& text) {
  QLineEdit* pEdit = pWidgetOf<QLineEdit>(this);
  const QString qsText = qsFromString(text);
  // Qt tells a reader of a text replaced by the same text as of a new one.
  if (pEdit != nullptr && pEdit->text() != qsText) pEdit->setText(qsText);
}

bool TEdit::ReadOnly() const {
  QLineEdit* pEdit = pWidgetOf<QLineEdit>(this);
  return pEdit != nullptr && pEdit->isReadOnly();
}

void TEdit::SetReadOnly(bool readOnly) {
  if (QLineEdit* pEdit = pWidgetOf<QLineEdit>(this)) pEdit->setReadOnly(readOnly);
}

void TEdit::SetMaxLength(int maxLength) {
  m_iMaxLength = std::max(maxLength, 0);
  if (QLineEdit* pEdit = pWidgetOf<QLineEdit>(this)) {
    pEdit->setMaxLength(m_iMaxLength > 0 ? m_iMaxLength : kUnlimitedLength);
  }
}

void TEdit::SetPasswordChar(char passwordChar) {
  m_cPasswordChar = passwordChar;
  QLineEdit* pEdit = pWidgetOf<QLineEdit>(this);
  if (pEdit == nullptr) return;
  pEdit->setEchoMode(passwordChar != 0 ? QLineEdit::Password : QLineEdit::Normal);
  pEdit->setStyle(passwordChar != 0 ? pPasswordStyle(passwordChar) : nullptr);
}

void TEdit::SetAlignment(TAlignment alignment) {
  m_Alignment = alignment;
  const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                   : alignment == taCenter     ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
  if (QLineEdit* pEdit = pWidgetOf<QLineEdit>(this)) pEdit->setAlignment(horizontal | Qt::AlignVCenter);
}

// ---- TMemo ----

namespace {

// The class library's line breaks in the document's own.
QString qsLinesFrom(const String& text) {
  QString lines = qsFromString(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QChar(u'\r'), QChar(u'\n'));
  return lines;
}

}  // namespace

// The memo's lines, read from and written to its document, so that the two
// never differ: a line is a text block; the empty block after a final line
// break is no line.
class TMemo::TLines : public TStrings {
 public:
  explicit TLines(TMemo& owner) : m_Owner(owner) {}
  int Count() const override {
    QTextDocument* pDocument = pGetDocument();
    if (pDocument == nullptr) return 0;
    const int iBlocks = pDocument->blockCount();
    return pDocument->lastBlock().text().isEmpty() ? iBlocks - 1 : iBlocks;
  }
  String Strings(int index) const override {
    vCheckIndex(index, Count());
    return strFromQString(pGetDocument()->findBlockByNumber(index).text());
  }
  void SetStrings(int index, const String& text) override {
    vCheckIndex(index, Count());
    vChangeFromCode([&] {
      QTextCursor cursor(pGetDocument()->findBlockByNumber(index));
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      cursor.insertText(qsLinesFrom(text));
    });
  }
  void Insert(int index, const String& text) override {
    const int iCount = Count();
    vCheckIndex(index, iCount + 1);
    vChangeFromCode([&] {
      QTextDocument* pDocument = pGetDocument();
      QTextBlock block = pDocument->findBlockByNumber(index);
      if (!block.isValid()) {
        // After a last line that has no line break yet (typed by the operator).
        QTextCursor cursor(pDocument);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n") + qsLinesFrom(text) + QStringLiteral("\n"));
      } else {
        QTextCursor(block).insertText(qsLinesFrom(text) + QStringLiteral("\n"));
      }
    });
    if (index == iCount) vShowEnd();
  }
  void Delete(int index) override {
    vCheckIndex(index, Count());
    vChangeFromCode([&] {
      QTextBlock block = pGetDocument()->findBlockByNumber(index);
      QTextCursor cursor(block);
      if (block.next().isValid()) {
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
      } else {
        // The last block has no break after it: take the one before it.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        if (block.previous().isValid()) {
          cursor.setPosition(block.previous().position() + block.previous().length() - 1);
          cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
      }
      cursor.removeSelectedText();
    });
  }
  void Clear() override {
    if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(&m_Owner)) pEdit->clear();
  }

 private:
  QTextDocument* pGetDocument() const {
    QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(&m_Owner);
    return pEdit != nullptr ? pEdit->document() : nullptr;
  }
  // A change from code cannot be undone, as in the edit control of the class
  // library, so it is made with the history off (which also clears it). While
  // the history is on, the document keeps the text of every line removed, and
  // a log memo that drops its oldest lines would still grow without end.
  template <class Change>
  void vChangeFromCode(const Change& change) {
    QTextDocument* pDocument = pGetDocument();
    pDocument->setUndoRedoEnabled(false);
    change();
    pDocument->setUndoRedoEnabled(true);
  }
  // The caret goes after an appended line, and the view follows it.
  void vShowEnd() {
    QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(&m_Owner);
    pEdit->moveCursor(QTextCursor::End);
    pEdit->ensureCursorVisible();
  }

  TMemo& m_Owner;
};

TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner, pMakeHost<QPlainTextEdit>(), true), m_pLines(std::make_unique<TLines>(*this)) {
  QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this);
  QObject::connect(pEdit, &QPlainTextEdit::textChanged, [this] { vFireEvent(OnChange, this); });
  vBindFont(Font, pEdit);
  // Tab goes on to the next control, as from any control; Ctrl+Tab types a
  // tab character.
  pEdit->setTabChangesFocus(true);
  SetScrollBars(ssNone);
  m_pInput = std::make_unique<TInputFilter>(
      this, TInputEvents{&OnKeyDown, &OnKeyPress, &OnEnter, &OnExit, &OnMouseDown}, pEdit, pEdit->viewport());
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const { return m_pLines.get(); }

String TMemo::Text() const {
  QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this);
  if (pEdit == nullptr) return String();
  return strFromQString(pEdit->toPlainText().replace(QChar(u'\n'), QStringLiteral("\r\n")));
}

void TMemo::SetText(const String& text) {
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) pEdit->setPlainText(qsLinesFrom(text));
}

bool TMemo::ReadOnly() const {
  QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this);
  return pEdit != nullptr && pEdit->isReadOnly();
}

void TMemo::SetReadOnly(bool readOnly) {
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) {
    pEdit->setReadOnly(readOnly);
    // The caret still moves through a read-only text, so it can be read
    // line by line.
    if (readOnly) pEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

void TMemo::SetTabStop(bool tabStop) {
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) vSetTabStop(pEdit, tabStop);
}

void TMemo::SetMaxLines(int maxLines) {
  // Each line ends in a break, which opens the document's last, empty block.
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) pEdit->setMaximumBlockCount(maxLines > 0 ? maxLines + 1 : 0);
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  m_ScrollBars = scrollBars;
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) {
    const bool bHorizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
    const bool bVertical = scrollBars == ssVertical || scrollBars == ssBoth;
    pEdit->setHorizontalScrollBarPolicy(bHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    pEdit->setVerticalScrollBarPolicy(bVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
  vApplyWrap();
}

void TMemo::SetWordWrap(bool wordWrap) {
  m_bWordWrap = wordWrap;
  vApplyWrap();
}

void TMemo::vApplyWrap() {
  const bool bSideways = m_ScrollBars == ssHorizontal || m_ScrollBars == ssBoth;
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) {
    pEdit->setLineWrapMode(m_bWordWrap && !bSideways ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  }
}

String TMemo::SelText() const {
  QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this);
  if (pEdit == nullptr) return String();
  QString selected = pEdit->textCursor().selectedText();
  selected.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return strFromQString(selected);
}

void TMemo::SetSelText(const String& text) {
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) pEdit->insertPlainText(qsLinesFrom(text));
}

void TMemo::SelectAll() {
  if (QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this)) pEdit->selectAll();
}

// The document keeps one separator between lines where Text has CR LF: a
// place in Text is the document's place plus the line number before it.
int TMemo::SelStart() const {
  QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this);
  if (pEdit == nullptr) return 0;
  const QTextCursor cursor = pEdit->textCursor();
  return cursor.position() + cursor.blockNumber();
}

void TMemo::SetSelStart(int start) {
  QPlainTextEdit* pEdit = pWidgetOf<QPlainTextEdit>(this);
  if (pEdit == nullptr) return;
  QTextBlock block = pEdit->document()->firstBlock();
  int iLineStart = 0;  // the block's first place in Text
  while (block.next().isValid() && start > iLineStart + block.length()) {
    iLineStart += block.length() + 1;
    block = block.next();
  }
  const int iInLine = std::clamp(start - iLineStart, 0, block.length() - 1);
  QTextCursor cursor = pEdit->textCursor();
  cursor.setPosition(block.position() + iInLine);
  pEdit->setTextCursor(cursor);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QCheckBox>(), true) {
  QObject::connect(pWidgetOf<QCheckBox>(this), &QCheckBox::clicked, [this] { vFireEvent(OnClick, this); });
  vBindFont(Font, pWidgetOf<QCheckBox>(this));
}

String TCheckBox::Caption() const {
  QCheckBox* pBox = pWidgetOf<QCheckBox>(this);
  return pBox != nullptr ? strFromQString(pBox->text()) : String();
}

void TCheckBox::SetCaption(const String& caption) {
  if (QCheckBox* pBox = pWidgetOf<QCheckBox>(this)) pBox->setText(qsFromString(caption));
}

bool TCheckBox::Checked() const {
  QCheckBox* pBox = pWidgetOf<QCheckBox>(this);
  return pBox != nullptr && pBox->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
  QCheckBox* pBox = pWidgetOf<QCheckBox>(this);
  if (pBox == nullptr || pBox->isChecked() == checked) return;
  {
    const QSignalBlocker blocker(pBox);
    pBox->setChecked(checked);
  }
  vFireEvent(OnClick, this);
}

// ---- TComboBox ----

namespace {

// Tells the combo box's control that its list is about to open, and opens
// the list as wide as its widest entry: entries that differ only in their
// middle must not read the same. Where the screen is narrower still, an
// entry loses its end, never its middle.
class TDropDownComboBox : public QComboBox {
 public:
  TDropDownComboBox() { view()->setTextElideMode(Qt::ElideRight); }

  std::function<void()> onDropDown;

  void showPopup() override {
    QPointer<TDropDownComboBox> alive(this);
    if (onDropDown) onDropDown();
    if (!alive) return;
    QAbstractItemView* pView = view();
    const int iScrollBar = count() > maxVisibleItems() ? pView->verticalScrollBar()->sizeHint().width() : 0;
    pView->setMinimumWidth(pView->sizeHintForColumn(0) + 2 * pView->frameWidth() + iScrollBar);
    QComboBox::showPopup();
  }

 protected:
  // Ctrl+Tab turns the pages around the box: it types no search.
  void keyPressEvent(QKeyEvent* pEvent) override {
    if (bIsPageTurnKey(pEvent)) {
      pEvent->ignore();
      return;
    }
    QComboBox::keyPressEvent(pEvent);
  }
};

}  // namespace

// The combo box's list, kept in the widget itself so that the two never differ.
class TComboBox::TItems : public TStrings {
 public:
  explicit TItems(TComboBox& owner) : m_Owner(owner) {}
  int Count() const override {
    QComboBox* pBox = pWidgetOf<QComboBox>(&m_Owner);
    return pBox != nullptr ? pBox->count() : 0;
  }
  String Strings(int index) const override {
    vCheckIndex(index, Count());
    return strFromQString(pWidgetOf<QComboBox>(&m_Owner)->itemText(index));
  }
  void SetStrings(int index, const String& text) override {
    vCheckIndex(index, Count());
    pWidgetOf<QComboBox>(&m_Owner)->setItemText(index, qsFromString(text));
  }
  void Insert(int index, const String& text) override {
    vCheckIndex(index, Count() + 1);
    QComboBox* pBox = pWidgetOf<QComboBox>(&m_Owner);
    const QSignalBlocker blocker(pBox);
    const bool bNoSelection = pBox->currentIndex() < 0;
    const QString editText = pBox->currentText();
    pBox->insertItem(index, qsFromString(text));
    // Qt selects the first entry of an empty list by itself; the class
    // library leaves the selection, and the typed text, to the program.
    // Only then is the text put back: each text set is told to a reader.
    if (bNoSelection && pBox->currentIndex() >= 0) {
      pBox->setCurrentIndex(-1);
      if (pBox->isEditable() && pBox->currentText() != editText) pBox->setEditText(editText);
    }
  }
  void Delete(int index) override {
    vCheckIndex(index, Count());
    QComboBox* pBox = pWidgetOf<QComboBox>(&m_Owner);
    const QSignalBlocker blocker(pBox);
    pBox->removeItem(index);
  }
  void Clear() override {
    QComboBox* pBox = pWidgetOf<QComboBox>(&m_Owner);
    if (pBox == nullptr) return;
    const QSignalBlocker blocker(pBox);
    pBox->clear();
  }

 private:
  TComboBox& m_Owner;
};

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, pMakeHost<TDropDownComboBox>(), true), m_pItems(std::make_unique<TItems>(*this)) {
  auto* pBox = pWidgetOf<TDropDownComboBox>(this);
  pBox->onDropDown = [this] { vFireEvent(OnDropDown, this); };
  QObject::connect(pBox, qOverload<int>(&QComboBox::activated), [this] {
    QPointer<QComboBox> alive(pWidgetOf<QComboBox>(this));
    vFireEvent(OnClick, this);
    if (alive) vFireEvent(OnChange, this);
  });
  // Assistive technology chooses an item by selecting it in the list while
  // the list is closed: that is the operator's choice, as a click on it.
  QObject::connect(pBox->view()->selectionModel(), &QItemSelectionModel::selectionChanged, pBox,
                   [pBox](const QItemSelection& selected) {
                     if (pBox->view()->isVisible() || selected.indexes().isEmpty()) return;
                     const int iRow = selected.indexes().first().row();
                     if (iRow == pBox->currentIndex()) return;
                     pBox->setCurrentIndex(iRow);
                     emit pBox->activated(iRow);
                   });
  vBindFont(Font, pBox);
  SetStyle(csDropDown);
}

TComboBox::~TComboBox() = default;

TStrings* TComboBox::Items() const { return m_pItems.get(); }

int TComboBox::ItemIndex() const {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  return pBox != nullptr ? pBox->currentIndex() : -1;
}

void TComboBox::SetItemIndex(int index) {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  if (pBox == nullptr) return;
  // The selection it already has is left alone, and so is the typed text
  // beside no selection (Qt would empty it).
  const int iIndex = index >= 0 && index < pBox->count() ? index : -1;
  if (iIndex == pBox->currentIndex()) return;
  const QSignalBlocker blocker(pBox);
  pBox->setCurrentIndex(iIndex);
}

String TComboBox::Text() const {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  return pBox != nullptr ? strFromQString(pBox->currentText()) : String();
}

void TComboBox::SetText(const String& text) {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  if (pBox == nullptr) return;
  if (m_Style == csDropDownList) {
    SetItemIndex(pBox->findText(qsFromString(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
    return;
  }
  const QSignalBlocker blocker(pBox);
  if (pBox->currentText() != qsFromString(text)) pBox->setEditText(qsFromString(text));
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  m_Style = style;
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  if (pBox == nullptr) return;
  pBox->setEditable(style == csDropDown);
  // Only what the operator types is a change; texts set from code are not.
  // Qt makes a new line edit each time the box becomes editable.
  QLineEdit* pEdit = pBox->lineEdit();
  if (pEdit != nullptr && !pEdit->property("watchedForChange").toBool()) {
    pEdit->setProperty("watchedForChange", true);
    QObject::connect(pEdit, &QLineEdit::textEdited, [this] { vFireEvent(OnChange, this); });
  }
  vApplyTextHint();
}

void TComboBox::SetTextHint(const String& hint) {
  m_strTextHint = hint;
  vApplyTextHint();
}

void TComboBox::vApplyTextHint() {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  if (pBox == nullptr) return;
  pBox->setPlaceholderText(qsFromString(m_strTextHint));
  if (QLineEdit* pEdit = pBox->lineEdit()) pEdit->setPlaceholderText(qsFromString(m_strTextHint));
}

bool TComboBox::DroppedDown() const {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  return pBox != nullptr && pBox->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool droppedDown) {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  if (pBox == nullptr || droppedDown == DroppedDown()) return;
  if (droppedDown) {
    pBox->showPopup();
  } else {
    pBox->hidePopup();
  }
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QGroupBox>(), true) {
  vBindFont(Font, pWidgetOf<QGroupBox>(this));
}

String TGroupBox::Caption() const {
  QGroupBox* pBox = pWidgetOf<QGroupBox>(this);
  return pBox != nullptr ? strFromQString(pBox->title()) : String();
}

void TGroupBox::SetCaption(const String& caption) {
  if (QGroupBox* pBox = pWidgetOf<QGroupBox>(this)) pBox->setTitle(qsFromString(caption));
}
