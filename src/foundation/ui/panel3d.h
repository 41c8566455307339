// The 3-D panel and the ribbon button.
//
// Panel3D: a bevelled panel with a caption that doubles as a progress bar or level meter:
// FloodPercent (0..100) fills that share of the panel from the left in the flood colour and,
// with FloodShowPct on, shows the percentage as its caption.
//
// Ribbon: a latched two-state button (each click toggles Value) whose face shows its
// background colour; used as an LED indicator. Its click is QAbstractButton::clicked.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QString>

class Panel3D : public QFrame {
    Q_OBJECT

public:
    enum class Bevel { None = 0, Inset = 1, Raised = 2 };

    explicit Panel3D(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // 0..100; values outside are limited to that range.
    int FloodPercent() const { return floodPercent_; }
    void SetFloodPercent(int percent);

    QColor FloodColor() const { return floodColor_; }
    void SetFloodColor(const QColor& color);
    // The percentage text ("45%") drawn over the flood in place of the caption.
    bool FloodShowPct() const { return floodShowPct_; }
    void SetFloodShowPct(bool on);
    // Whether the panel floods at all (off: a plain captioned panel).
    bool FloodEnabled() const { return floodEnabled_; }
    void SetFloodEnabled(bool on);

    Bevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(Bevel bevel);
    Bevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(Bevel bevel);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int width);

    // The text the panel shows now (the percentage while flooding with FloodShowPct).
    QString ShownText() const;

    QSize sizeHint() const override;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    int floodPercent_ = 0;
    QColor floodColor_ = QColor(0, 0, 255);
    bool floodShowPct_ = true;
    bool floodEnabled_ = true;
    Bevel bevelOuter_ = Bevel::Inset;
    Bevel bevelInner_ = Bevel::None;
    int bevelWidth_ = 1;
};

class Ribbon : public QAbstractButton {
    Q_OBJECT

public:
    explicit Ribbon(QWidget* parent = nullptr);

    // The latched state (down = true).
    bool Value() const { return isChecked(); }
    void SetValue(bool down) { setChecked(down); }

    QColor BackColor() const { return backColor_; }
    // The face colour a new ribbon has.
    static QColor DesignBackColor() { return {192, 192, 192}; }
    void SetBackColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backColor_ = DesignBackColor();
};
