/*
 * Builds two arrow buttons in a row and passes their clicks on as signals of the widget, so that a
 * wizard can connect to the pair instead of to its buttons. The enabled states are kept in the
 * buttons themselves, without a copy here.
 */
#include "controls/WizardButtons.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

TWizardButtons::TWizardButtons(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    back = new QToolButton(this);
    back->setObjectName(QStringLiteral("Back"));
    back->setArrowType(Qt::LeftArrow);
    back->setAutoRaise(true);
    forward = new QToolButton(this);
    forward->setObjectName(QStringLiteral("Forward"));
    forward->setArrowType(Qt::RightArrow);
    forward->setAutoRaise(true);
    layout->addWidget(back);
    layout->addWidget(forward);
    // A disabled QToolButton emits no clicked, so SetBackEnabled(false) also silences BackClick.
    connect(back, &QToolButton::clicked, this, &TWizardButtons::BackClick);
    connect(forward, &QToolButton::clicked, this, &TWizardButtons::ForwardClick);
}

bool TWizardButtons::BackEnabled() const
{
    return back->isEnabled();
}

bool TWizardButtons::ForwardEnabled() const
{
    return forward->isEnabled();
}

void TWizardButtons::SetBackEnabled(bool on)
{
    back->setEnabled(on);
}

void TWizardButtons::SetForwardEnabled(bool on)
{
    forward->setEnabled(on);
}
