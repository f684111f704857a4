// The form base class: a top-level window that owns its components.
#pragma once

#include <QList>
#include <QWidget>

#include "platform/user32/User32.h"
#include "ui/Controls.h"

namespace ui {

// The show commands a form's window understands.
enum class TShowCommand { Hide, Show, Minimize, Restore };

class TForm : public QWidget {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The forms that exist, in the order they were created.
  static const QList<TForm*>& Forms();

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // Whether the program shows this form when it starts (a tray component may clear it).
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }

  // Lets every component finish its set-up once the form has all of them; the window
  // code calls it at the end of building the form, before its creation handler runs.
  void Loaded();

  // Every way of showing, hiding, minimising or restoring the window ends here, and goes
  // on through the user32 stand-in's ShowWindow, so that an interception of it sees
  // every form; the window system registered there carries the command out.
  void setVisible(bool visible) override;
  void ShowWindow(TShowCommand command);

  // The form's window handle for the user32 stand-in: the same for the form's whole life.
  HWND Handle() const;
  // The existing form with that handle; null when none has it.
  static TForm* FindFormByHandle(HWND handle);

 private:
  friend class FormWindowHost;
  // The window system's side of ShowWindow and DestroyWindow.
  void CarryOutShowCommand(int command);
  void DestroyWindow();

  int modalResult_ = 0;
  bool showMainForm_ = true;
};

}  // namespace ui
