#pragma once

#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QWidget>

#include <utility>

/// The tree window's busy section, nested: on the outermost level the hourglass shows, the dataset's
/// controls and the shown window are disabled; leaving the outermost level undoes all three. A window not
/// shown yet (the opening) takes no input, so it is left enabled: disabling reaches every child twice.
class TreeHBBusy final
{
public:
    TreeHBBusy(QWidget &window, dataset::TDataSet &ds, int &depth) : m_window(window), m_ds(ds), m_depth(depth)
    {
        if (m_depth++ > 0)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_ds.DisableControls();
        m_disabled = m_window.isVisible();
        if (m_disabled)
            m_window.setEnabled(false);
    }
    ~TreeHBBusy()
    {
        if (--m_depth > 0)
            return;
        QApplication::restoreOverrideCursor();
        m_ds.EnableControls();
        if (m_disabled)
            m_window.setEnabled(true);
    }
    TreeHBBusy(const TreeHBBusy &) = delete;
    TreeHBBusy &operator=(const TreeHBBusy &) = delete;

private:
    QWidget &m_window;
    dataset::TDataSet &m_ds;
    int &m_depth;
    bool m_disabled = false;
};

/// Lets the window's own dataset operation pass the rules of its dataset hooks for a scope.
class TreeHBPass final
{
public:
    explicit TreeHBPass(bool &pass) : m_pass(pass), m_was(std::exchange(pass, true)) {}
    ~TreeHBPass() { m_pass = m_was; }
    TreeHBPass(const TreeHBPass &) = delete;
    TreeHBPass &operator=(const TreeHBPass &) = delete;

private:
    bool &m_pass;
    bool m_was;
};
