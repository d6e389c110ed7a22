/*
 * Feeds the rows of a list to the workers as one-slot runs and collects their answers on the
 * calling thread. The loop starts rows in order while a slot is free, waits with the GUI served,
 * then takes the answers from a queue the workers fill, frees their slots and reports them. The
 * runs share one load gate and one engine hold, so a hold raised in one row also keeps further
 * rows from starting. Slots, counters and callbacks belong to the calling thread; the queue is
 * what crosses threads, under its mutex.
 */
#include "ListRun.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <mutex>

#include "GuiWait.h"
#include "Runner.h"
#include "SlotSearch.h"

namespace
{
// The rows' answers, handed from the workers to the list's loop.
struct CListEvents
{
    struct CArrived
    {
        std::size_t row;
        CSlotResult result;
    };
    // Guards `arrived`, which workers push to while the loop looks at it or empties it.
    std::mutex mutex;
    std::deque<CArrived> arrived;

    // Tags a run's answer with its row index, since a slot number is reused by many rows. It
    // shares ownership of the queue, so a run that outlives the loop after Quit still has
    // somewhere to write.
    struct CRow : IRunEvents
    {
        CRow(std::shared_ptr<CListEvents> list, std::size_t row)
            : m_list(std::move(list))
            , m_row(row)
        {
        }
        void OnSlotResult(const CSlotResult& result) override
        {
            std::lock_guard<std::mutex> lock(m_list->mutex);
            m_list->arrived.push_back({m_row, result});
        }
        void OnProgress(int) override {}
        void OnRunEnded() override {}

    private:
        std::shared_ptr<CListEvents> m_list;
        std::size_t m_row;
    };

    bool Any()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !arrived.empty();
    }
    // Swaps the queue out under the lock, so the caller handles the answers without holding it and
    // workers are not blocked by slow callbacks. Answers pushed meanwhile wait for the next call.
    std::deque<CArrived> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::deque<CArrived> taken;
        taken.swap(arrived);
        return taken;
    }
};

// The languages browsers send are one list for the whole web engine: rows
// of markets with other languages wait until the running ones are done.
bool SameLanguages(const CRunInput& a, const CRunInput& b)
{
    return a.scope.Market().languages == b.scope.Market().languages;
}
} // namespace

CRunInput ListRowInput(const CListRow& row, const CListRunOptions& options, int nSlot)
{
    CRunInput input;
    input.strDomain = row.strDomain;
    input.nPageLimit = options.nPageLimit;
    input.bGerman = options.bGerman;
    input.scope = SearchScopeOf(!row.strMarket.empty() ? row.strMarket : options.strMarket, options.bGerman,
                                row.device.value_or(options.eDevice));
    // The one keyword goes in at the slot's own index, so `nSlot` must be a valid index of
    // `keywords`.
    input.keywords[static_cast<std::size_t>(nSlot)] = row.strKeyword;
    input.bInteractive = false;
    input.bResumeAtLastHit = false;
    input.pagePause = options.pagePause;
    return input;
}

CListRunResult RunKeywordList(CRunner& runner, const std::vector<CListRow>& rows, const CListRunOptions& options)
{
    CListRunResult outcome;
    outcome.answered.resize(rows.size());
    auto events = std::make_shared<CListEvents>();
    // A parallel count out of range is pulled in, not refused: 0 becomes 1 and a large one becomes
    // SLOT_COUNT.
    auto gate = std::make_shared<CLoadGate>(std::clamp(options.nParallel, 1, SLOT_COUNT));
    auto hold = std::make_shared<CEngineHold>();

    std::array<std::shared_ptr<CSearchRun>, SLOT_COUNT> running;
    std::array<std::size_t, SLOT_COUNT> rowOf{};
    std::array<CRunInput, SLOT_COUNT> inputOf; // of the running rows
    // Not cleared when the last run ends, so it means something only while busy() is above 0; the
    // check before a start tests that first.
    std::optional<CRunInput> runningInput; // of any running row: the languages in use
    const auto started = std::chrono::steady_clock::now();
    std::size_t next = 0;
    std::size_t done = 0;

    const auto busy = [&] {
        return std::count_if(running.begin(), running.end(), [](const auto& run) { return run != nullptr; });
    };
    const auto finish = [&](std::size_t row, const CSlotResult& result, const CRunInput& input) {
        ++done;
        if (options.onAnswer)
            options.onAnswer(row, result, input);
        outcome.answered[row] = true;
        if (options.onProgress)
        {
            const auto spent = std::chrono::steady_clock::now() - started;
            // Average time per row times the rows left: 20 of 100 rows in 60 s gives 3 s times 80,
            // so 240 s. `done` was raised above, so the division never meets zero.
            const auto left = spent / static_cast<long>(done) * static_cast<long>(rows.size() - done);
            options.onProgress(done, rows.size(), std::chrono::duration_cast<std::chrono::seconds>(left));
        }
    };

    const auto giveUp = std::chrono::steady_clock::now() + options.limit;
    while (true)
    {
        // Fill the free slots in the list's order.
        while (next < rows.size() && !hold->IsHeld() && !runner.IsQuitting())
        {
            const auto free = std::find(running.begin(), running.end(), nullptr);
            if (free == running.end())
                break;
            const int slot = static_cast<int>(free - running.begin());
            CRunInput input = ListRowInput(rows[next], options, slot);
            // Leaves the filling loop rather than trying a later row, which keeps the list's
            // order; the row is tried again on a later turn and starts at the latest when nothing
            // runs.
            if (busy() > 0 && runningInput && !SameLanguages(*runningInput, input))
                break;
            input.loadGate = gate;
            input.engineHold = hold;
            auto run = std::make_shared<CSearchRun>(input, std::make_shared<CListEvents::CRow>(events, next));
            // A row stopped because the engine wanted a person was not
            // searched: nothing of it is kept (the loop below says the same).
            runner.KeepAnswers(*run, [hold](const CSlotResult& result) {
                // Set before the worker starts, so the filter is in place for the first answer.
                // `hold` is captured by value and stays valid as long as the filter does.
                return !(result.eOutcome == EOutcome::Stopped && hold->IsHeld());
            });
            // A keyword the engine's rules cannot search, or no worker: no answer.
            if (!run->HasKeyword(slot) || !runner.Workers().Start(slot, run))
            {
                // No worker will report this row, so its answer is made, recorded and counted
                // here. The slot was never taken and serves the next row at once.
                const CSlotResult failed = SlotResult(*run, slot, EOutcome::Failed);
                runner.Record({failed}, run->Input());
                finish(next, failed, input);
                ++next;
                continue;
            }
            running[static_cast<std::size_t>(slot)] = run;
            rowOf[static_cast<std::size_t>(slot)] = next;
            inputOf[static_cast<std::size_t>(slot)] = input;
            runningInput = input;
            ++next;
        }
        // With a hold or Quit no new row starts, but running ones must still hand in their
        // answers, so the loop ends here only once the slots are empty.
        if (busy() == 0 && (next >= rows.size() || hold->IsHeld() || runner.IsQuitting()))
            break;
        if (!WaitServingGui([&] { return events->Any() || runner.IsQuitting(); }, std::chrono::seconds(1)) &&
            std::chrono::steady_clock::now() > giveUp)
        {
            // A stop request does not free a slot; that happens below when the run's answer comes
            // through the queue.
            for (const auto& run : running)
                if (run)
                    run->RequestStop();
        }
        if (runner.IsQuitting())
            break;
        for (const CListEvents::CArrived& arrived : events->Take())
        {
            CRunInput input;
            // The test for a live run comes first because `rowOf` starts as zeros and keeps old
            // values: an empty slot would otherwise match row 0.
            for (std::size_t slot = 0; slot < running.size(); ++slot)
                if (running[slot] && rowOf[slot] == arrived.row)
                {
                    running[slot].reset();
                    input = std::move(inputOf[slot]);
                    inputOf[slot] = CRunInput{};
                }
            // A row stopped because the engine wanted a person was not
            // searched; the row that met the page was.
            if (arrived.result.eOutcome == EOutcome::Stopped && hold->IsHeld())
                continue;
            finish(arrived.row, arrived.result, input);
        }
    }
    outcome.eHeld = hold->IsHeld() ? hold->Why() : EUserPage::None;
    return outcome;
}
