// A push button with a glyph strip and a caption, drawn without a system face so it can
// sit on a gradient (unit OrvCtrls). It can belong to a group of exclusive buttons and
// highlights while the pointer is over it.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ui/ActnList.h"
#include "ui/ButtonPainting.h"
#include "ui/Controls.h"

class QTimer;

namespace ui {

enum TTransparentMode { tmAlways, tmNotFocused, tmNone };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TTransBitBtn : public QWidget {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(ui::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(bool Down READ Down WRITE SetDown)
  Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
  Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
  Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

 public:
  explicit TTransBitBtn(QWidget* parent = nullptr);
  ~TTransBitBtn() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allowAllUp);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int groupIndex);
  bool Down() const { return down_; }
  void SetDown(bool down);

  // The face colour; taken from the parent's `Color` while `ParentColor`.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);
  TColor ColorFocused() const { return colorFocused_; }
  void SetColorFocused(TColor color);
  TColor ColorDown() const { return colorDown_; }
  void SetColorDown(TColor color);
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor color);
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor color);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor color);
  int AdvColorFocused() const { return advColorFocused_; }
  void SetAdvColorFocused(int percent);
  int AdvColorDown() const { return advColorDown_; }
  void SetAdvColorDown(int percent);
  int AdvColorBorder() const { return advColorBorder_; }
  void SetAdvColorBorder(int percent);
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool use);

  const QImage& Glyph() const { return glyph_; }
  // Copies the strip; a strip whose width is 1 to 4 times its height sets `NumGlyphs`.
  void SetGlyph(const QImage& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // Binds the button to an action: it follows the action's caption, hint and state, takes
  // its image when it has no glyph of its own, and runs it when clicked.
  TAction* Action() const { return actionLink_.Action(); }
  void SetAction(TAction* action);

  TButtonState State() const { return state_; }
  bool MouseInControl() const { return mouseInControl_; }
  // The button that has the hover look now, if any.
  static TTransBitBtn* HoverButton();

  // Sets the owner form's modal result, then `OnClick` or the bound action.
  virtual void Click();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void UpdateExclusive();
  void ButtonPressed(int groupIndex, TTransBitBtn& sender);
  void UpdateAdvColors();
  void LoseHover();
  void TakeHover();
  bool IsUnderPointer() const;
  bool Inside(const QPoint& at) const;
  void FollowAction(TAction& action);
  QImage GlyphCell(TButtonState state, TColor& transparent) const;

  QString caption_;
  int shortcutId_ = 0;
  TTransparentMode transparentMode_ = tmNone;
  bool default_ = false;
  bool allowAllUp_ = false;
  int groupIndex_ = 0;
  bool down_ = false;
  TColor color_ = 0xE1EAEB;
  bool parentColor_ = true;
  TColor colorFocused_ = 0xE1EAEB;
  TColor colorDown_ = 0xC5D6D9;
  TColor colorBorder_ = 0x8396A0;
  TColor colorHighLight_ = 0xFFFFFF;
  TColor colorShadow_ = 0x000000;
  int advColorFocused_ = 10;
  int advColorDown_ = 10;
  int advColorBorder_ = 50;
  bool useAdvColors_ = false;
  QImage glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphTop;
  int margin_ = -1;
  int spacing_ = 4;
  int modalResult_ = 0;
  TActionLink actionLink_;
  bool glyphFromAction_ = false;

  TButtonState state_ = bsUp;
  bool mouseInControl_ = false;
  bool dragging_ = false;
};

}  // namespace ui
