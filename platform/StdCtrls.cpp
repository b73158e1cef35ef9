#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/EventDispatch.h"
#include "platform/Forms.h"
#include "platform/QtHost.h"

namespace {

template <class TWidget>
std::unique_ptr<TControlHost> pMakeHost() {
  return std::make_unique<TControlHost>(new TWidget);
}

}  // namespace

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The face is always see-through: a label that fills its background
  // paints it itself, one that shows its parent leaves it alone.
  vSetTransparentFace(true);
  Font.OnChange = [this] { vChanged(); };
  vFitSize();
}

TLabel::~TLabel() { Font.OnChange = nullptr; }

void TLabel::SetCaption(const String& caption) {
  m_strCaption = caption;
  if (QWidget* pWidget = pWidgetOf<QWidget>(this)) pWidget->setAccessibleName(qsFromString(caption));
  vChanged();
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
  const int iSpare = ClientWidth() - pCanvas->TextWidth(m_strCaption);
  int x = 0;
  if (m_Alignment == taRightJustify) x = iSpare;
  if (m_Alignment == taCenter) x = iSpare / 2;
  pCanvas->TextOut(x, 0, m_strCaption);
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QPushButton>(), true) {
  QObject::connect(pWidgetOf<QPushButton>(this), &QPushButton::clicked, [this] { Click(); });
}

String TButton::Caption() const {
  QPushButton* pButton = pWidgetOf<QPushButton>(this);
  return pButton != nullptr ? strFromQString(pButton->text()) : String();
}

void TButton::SetCaption(const String& caption) {
  if (QPushButton* pButton = pWidgetOf<QPushButton>(this)) pButton->setText(qsFromString(caption));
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

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QLineEdit>(), true) {
  QObject::connect(pWidgetOf<QLineEdit>(this), &QLineEdit::textChanged,
                   [this] { vFireEvent(OnChange, this); });
}

String TEdit::Text() const {
  QLineEdit* pEdit = pWidgetOf<QLineEdit>(this);
  return pEdit != nullptr ? strFromQString(pEdit->text()) : String();
}

void TEdit::SetText(const String& text) {
  if (QLineEdit* pEdit = pWidgetOf<QLineEdit>(this)) pEdit->setText(qsFromString(text));
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QCheckBox>(), true) {
  QObject::connect(pWidgetOf<QCheckBox>(this), &QCheckBox::clicked, [this] { vFireEvent(OnClick, this); });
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
    pBox->insertItem(index, qsFromString(text));
    // Qt selects the first entry of an empty list by itself; the class
    // library leaves the selection to the program.
    if (bNoSelection) pBox->setCurrentIndex(-1);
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
    : TWinControl(AOwner, pMakeHost<QComboBox>(), true), m_pItems(std::make_unique<TItems>(*this)) {
  pWidgetOf<QComboBox>(this)->setEditable(true);
  QObject::connect(pWidgetOf<QComboBox>(this), qOverload<int>(&QComboBox::activated),
                   [this] { vFireEvent(OnChange, this); });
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
  const QSignalBlocker blocker(pBox);
  pBox->setCurrentIndex(index >= 0 && index < pBox->count() ? index : -1);
}

String TComboBox::Text() const {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  return pBox != nullptr ? strFromQString(pBox->currentText()) : String();
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  m_Style = style;
  if (QComboBox* pBox = pWidgetOf<QComboBox>(this)) pBox->setEditable(style == csDropDown);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, pMakeHost<QGroupBox>(), true) {}

String TGroupBox::Caption() const {
  QGroupBox* pBox = pWidgetOf<QGroupBox>(this);
  return pBox != nullptr ? strFromQString(pBox->title()) : String();
}

void TGroupBox::SetCaption(const String& caption) {
  if (QGroupBox* pBox = pWidgetOf<QGroupBox>(this)) pBox->setTitle(qsFromString(caption));
}
