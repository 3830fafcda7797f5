/*
 * Shows memory figures in a dialog and, on request, allocates more and more memory until a bound
 * or a failed allocation ends the run. One timer drives both: every tick refreshes the labels, and
 * while a test runs it first tries to take another step. The action button's caption doubles as
 * the state, Start, Stop or Reset, and decides what a click does; a failed step also sets it to
 * Reset. step_count links the tick, the slots and the size label.
 */
#include "gui/frame/form_memmax.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <new>

#include "outside/services.h"

namespace frame {

namespace {

// Half of the memory available when the window opened: the test never
// holds more than that.
std::uint64_t default_bound() {
    outside::MemoryStatus m;
    // Without a usable figure the bound falls back to 256 MB, which ten blocks of 25 MB fit under
    // and an eleventh would pass.
    if (!outside::memory_status(m) || m.available_physical == 0) return 256ull << 20;
    return m.available_physical / 2;
}

}  // namespace

// All slots exist from the start as empty vectors, so the tick can index them by step_count
// without growing the outer vector. The first refresh must come last, because it writes to labels
// created here.
Form_MemMax::Form_MemMax(QWidget* parent) : QDialog(parent), slots_(kSlots) {
    setWindowTitle(QStringLiteral("Maximum Memory"));
    setWindowFlags(Qt::Tool);
    allocation_bound = default_bound();

    auto* top = new QVBoxLayout(this);
    const char* titles[3] = {"Physical Memory", "Pagefile", "Virtual Memory"};
    for (int i = 0; i < 3; ++i) {
        Frame_memory[i] = new QGroupBox(QString::fromLatin1(titles[i]), this);
        auto* g = new QGridLayout(Frame_memory[i]);
        lblTotal[i] = new QLabel(Frame_memory[i]);
        lblAvail[i] = new QLabel(Frame_memory[i]);
        lblChange[i] = new QLabel(Frame_memory[i]);
        g->addWidget(new QLabel(QStringLiteral("Total:")), 0, 0);
        g->addWidget(lblTotal[i], 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Available:")), 1, 0);
        g->addWidget(lblAvail[i], 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Change:")), 2, 0);
        g->addWidget(lblChange[i], 2, 1);
        if (i == 0) {
            lblLoad = new QLabel(Frame_memory[i]);
            g->addWidget(new QLabel(QStringLiteral("Load:")), 3, 0);
            g->addWidget(lblLoad, 3, 1);
        }
        top->addWidget(Frame_memory[i]);
    }
    auto* size_row = new QHBoxLayout;
    lblElements = new QLabel(this);
    size_row->addWidget(new QLabel(QStringLiteral("Size:")));
    size_row->addWidget(lblElements, 1);
    top->addLayout(size_row);
    Check_single = new QCheckBox(QStringLiteral("Use array"), this);
    Check_single->setChecked(true);
    Check_single->setToolTip(QStringLiteral(
        "Turn this off to test the allocation of a single array of the specified size"));
    top->addWidget(Check_single);
    auto* types = new QHBoxLayout;
    const char* kinds[4] = {"String", "Byte", "Long", "Double"};
    for (int i = 0; i < 4; ++i) {
        optType[i] = new QRadioButton(QString::fromLatin1(kinds[i]), this);
        types->addWidget(optType[i]);
    }
    optType[0]->setChecked(true);
    top->addLayout(types);
    auto* buttons = new QHBoxLayout;
    cmdAction = new QPushButton(QStringLiteral("Start"), this);
    Command_done = new QPushButton(QStringLiteral("Done"), this);
    buttons->addWidget(cmdAction);
    buttons->addWidget(Command_done);
    top->addLayout(buttons);

    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(cmdAction, &QPushButton::clicked, this, [this] { cmdAction_Click(); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });

    // Load
    Timer1->setInterval(1000);
    Timer1->start();
    refresh_display();
}

Form_MemMax::~Form_MemMax() = default;

// Stays 0 in a single-array test, whose blocks are freed at once, so there the bound applies to
// each block alone.
std::uint64_t Form_MemMax::held_bytes() const {
    std::uint64_t n = 0;
    for (const auto& s : slots_) n += s.size();
    return n;
}

void Form_MemMax::cmdAction_Click() {
    Timer1->stop();
    const QString caption = cmdAction->text();
    if (caption == QLatin1String("Start")) {
        running = true;
        Timer1->setInterval(100);
        cmdAction->setText(QStringLiteral("Stop"));
        // Read once per run: ticking the box during a test changes nothing until the next Start.
        use_array = Check_single->isChecked();
    } else if (caption == QLatin1String("Stop")) {
        running = false;
        Timer1->setInterval(1000);
        cmdAction->setText(QStringLiteral("Reset"));
    } else {
        running = false;
        stopped = false;
        Timer1->setInterval(1000);
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity
        // allocated.
        for (auto& s : slots_) std::vector<char>().swap(s);
        step_count = 0;
        refresh_display();
        cmdAction->setText(QStringLiteral("Start"));
    }
    Timer1->start();
}

// Allocates and touches `bytes`; with `keep` the block goes into slot 0.
// False when the block would pass the bound or the allocation failed.
bool Form_MemMax::allocate_block(std::int64_t bytes, bool keep) {
    // A kept block replaces slot 0, so that slot's present size does not count against the bound.
    const std::uint64_t already = keep ? held_bytes() - slots_[0].size() : held_bytes();
    if (bytes <= 0 || already + static_cast<std::uint64_t>(bytes) > allocation_bound) return false;
    try {
        // Filling the block writes to all of its bytes, so the memory is really used and not just
        // reserved. Without `keep` it is freed on return.
        std::vector<char> block(static_cast<size_t>(bytes), optType[0]->isChecked() ? ' ' : '\0');
        if (keep) slots_[0] = std::move(block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Form_MemMax::Timer1_Timer() {
    if (in_tick_) return;
    in_tick_ = true;
    bool failed = false;
    if (running && !stopped && (step_count == 0 || !use_array)) {
        // In array mode this runs only for the first block. Otherwise each tick tries one larger
        // block: with step_count 3 it asks for 100 MB, and success makes the count 4.
        const bool ok = allocate_block((step_count + 1) * block_size, use_array);
        if (!ok) failed = true;
        if (use_array) {
            if (ok) step_count = 1;
        } else if (ok) {
            ++step_count;
        }
    }
    // Also runs in the tick that filled slot 0, so the first tick of an array test ends with two
    // blocks, 50 MB; later ticks add one each.
    if (running && !stopped && step_count > 0 && use_array && !failed) {
        // The slot limit guards the index below and ends the test at 1024 blocks, 25 GB, even if
        // the bound is higher.
        if (step_count >= kSlots || held_bytes() + slots_[0].size() > allocation_bound) {
            failed = true;
        } else {
            try {
                slots_[step_count] = slots_[0];
                // Counted only after the copy succeeded, so step_count still equals the number of
                // filled slots when the copy throws.
                ++step_count;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    }
    if (failed && running) {
        // running stays true here; stopped is what keeps later ticks from allocating, and the
        // blocks remain held until Reset.
        stopped = true;
        cmdAction->setText(QStringLiteral("Reset"));
        Timer1->stop();
        Timer1->setInterval(1000);
        Timer1->start();
    }
    refresh_display();
    in_tick_ = false;
}

void Form_MemMax::Command_done_Click() {
    Timer1->stop();
    accept();
}

void Form_MemMax::refresh_display() {
    if (!status_)
        status_ = std::make_unique<base::CMemoryStatus>();
    else
        status_->Refresh();
    lblLoad->setText(QString::number(status_->Load()) + QLatin1Char('%'));
    for (int i = 0; i < 3; ++i) {
        lblTotal[i]->setText(
            base::FormatBytes(static_cast<double>(status_->Total(i).value_or(0)), true));
        lblAvail[i]->setText(
            base::FormatBytes(static_cast<double>(status_->Available(i).value_or(0)), true));
        const std::int64_t change = status_->Change(i).value_or(0);
        // The sign is written separately so that FormatBytes gets only the magnitude.
        lblChange[i]->setText(
            (change < 0 ? QStringLiteral("-") : QString()) +
            base::FormatBytes(static_cast<double>(change < 0 ? -change : change), false));
    }
    const double mb = static_cast<double>(step_count) * static_cast<double>(block_size) / 1048576.0;
    // 40 blocks show as 1000MB, 41 blocks (1025 MB) as 1.00GB.
    if (mb >= 1024)
        lblElements->setText(QString::number(mb / 1024.0, 'f', 2) + QStringLiteral("GB"));
    else
        lblElements->setText(QString::number(mb, 'f', 0) + QStringLiteral("MB"));
    update();
}

}  // namespace frame
