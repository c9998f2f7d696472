#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "automation.h"
#include "copy_search.h"
#include "dialog_stand_in.h"
#include "job_children.h"
#include "main_loop.h"
#include "recorded_args.h"
#include "screens.h"
#include "setup_job.h"
#include "status.h"
#include "window_fixture.h"

namespace {

// A job body the test ends by hand: release_job with the ok value.
std::atomic<int> job_release{-1};

int SDLCALL held_job(void *)
{
    int ok;
    while ((ok = job_release.load()) < 0)
        SDL_Delay(1);
    finish_job(ok);
    return 0;
}

void push(SDL_Event event) { SDL_PushEvent(&event); }

SDL_Event of_type(SDL_EventType type)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    return event;
}

SDL_Event key(SDL_Keycode code)
{
    SDL_Event event = of_type(SDL_EVENT_KEY_DOWN);
    event.key.key = code;
    return event;
}

SDL_Event pad(SDL_GamepadButton button)
{
    SDL_Event event = of_type(SDL_EVENT_GAMEPAD_BUTTON_DOWN);
    event.gbutton.button = static_cast<Uint8>(button);
    return event;
}

SDL_Event mouse(SDL_EventType type, float x, float y, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event event = of_type(type);
    if (type == SDL_EVENT_MOUSE_MOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.x = x;
        event.button.y = y;
        event.button.button = button;
    }
    return event;
}

struct MainLoop : testing::Test {
    TempDir user, bundle;

    void SetUp() override
    {
        open_test_window();
        reset_front_end();
        reset_dialogs();
        SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
        SDL_strlcpy(bundle_dir, bundle.path.c_str(), sizeof bundle_dir);
        source_path[0] = '\0';
        job_release = -1;
    }

    void TearDown() override
    {
        // Whatever job a test started ends before its folders go.
        job_release = 0;
        wait_for_job_end(60000);
        reopen_job_children();  // the end of a loop refuses starts from then on
    }

    // Start screen with a found copy, laid out by one iteration.
    static void start_with_copy()
    {
        copy_found = 1;
        SDL_strlcpy(found_copy_path, "/copies/RALLOX", sizeof found_copy_path);
        ASSERT_TRUE(run_loop_iteration());
        ASSERT_EQ(button_count, 4);
    }
};

}  // namespace

TEST_F(MainLoop, NothingActivatesBeforeTheFirstLayout)
{
    copy_found = 1;
    push(key(SDLK_RETURN));
    push(pad(SDL_GAMEPAD_BUTTON_SOUTH));
    push(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 100, 340));
    EXPECT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_START);
    EXPECT_EQ(button_count, 4);
}

TEST_F(MainLoop, KeysAndPadMoveTheSelectionWhichTheNextLayoutClamps)
{
    start_with_copy();
    struct Case {
        SDL_Event event;
        int before;
        int after;
    };
    const Case cases[] = {
        {key(SDLK_DOWN), 0, 1},
        {key(SDLK_UP), 2, 1},
        {key(SDLK_UP), 0, -1},
        {key(SDLK_DOWN), 3, 4},
        {pad(SDL_GAMEPAD_BUTTON_DPAD_DOWN), 1, 2},
        {pad(SDL_GAMEPAD_BUTTON_DPAD_UP), 1, 0},
        {key(SDLK_KP_ENTER), 1, 1},
        {key(SDLK_LEFT), 1, 1},
        {pad(SDL_GAMEPAD_BUTTON_EAST), 1, 1},
    };
    for (const Case &c : cases) {
        selected_button = c.before;
        push(c.event);
        ASSERT_TRUE(run_loop_iteration());  // the frame's layout clamps the move
        const int clamped = c.after < 0 ? 0 : c.after > 3 ? 3 : c.after;
        EXPECT_EQ(selected_button, clamped) << "from " << c.before;
    }
    EXPECT_EQ(current_screen, SCREEN_START);
}

TEST_F(MainLoop, UpPastTheFirstButtonThenReturnActivatesNothing)
{
    start_with_copy();
    push(key(SDLK_UP));
    push(key(SDLK_RETURN));
    EXPECT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_START);
    EXPECT_EQ(selected_button, 0);
}

TEST_F(MainLoop, PointerSelectsAndAnyMouseButtonActivates)
{
    start_with_copy();  // tops 320, 384, 448, 512; x 48 to 952
    push(mouse(SDL_EVENT_MOUSE_MOTION, 500, 450));
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_EQ(selected_button, 2);

    // Off every button (a gap, beside one, right and bottom edges are
    // outside): the selection stays and nothing activates.
    for (auto [x, y] : {std::pair{500.f, 440.f}, {500.f, 436.f}, {47.5f, 330.f}, {952.f, 330.f}, {500.f, 564.f}}) {
        push(mouse(SDL_EVENT_MOUSE_MOTION, x, y));
        push(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, x, y));
        ASSERT_TRUE(run_loop_iteration()) << x << "," << y;
        EXPECT_EQ(selected_button, 2) << x << "," << y;
        EXPECT_EQ(current_screen, SCREEN_START) << x << "," << y;
    }

    // A right click on "Quit" (left and top edges count) ends the loop; the
    // selection does not move.
    push(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 48, 512, SDL_BUTTON_RIGHT));
    EXPECT_FALSE(run_loop_iteration());
    EXPECT_EQ(selected_button, 2);
}

// At twice the scale a window position is two pixels per logical unit; the
// left and top edges of a button are on it, the right and bottom ones not.
TEST_F(MainLoop, HitTestAtTwiceTheScaleHasExactEdges)
{
    resize_test_window(2000, 1200);
    start_with_copy();  // logical tops 320, 384, 448, 512, 52 high; x 48 to 952
    struct Case {
        float x, y;
        int hit;  // -1: none
    };
    const Case cases[] = {
        {96, 640, 0},   {1903.9f, 743.9f, 0}, {95.9f, 700, -1},  {1904, 700, -1}, {500, 639.9f, -1},
        {500, 744, -1}, {500, 768, 1},        {500, 1127.9f, 3}, {500, 1128, -1}, {500, 400, -1},
    };
    for (const Case &c : cases) {
        selected_button = 2;
        push(mouse(SDL_EVENT_MOUSE_MOTION, c.x, c.y));
        ASSERT_TRUE(run_loop_iteration());
        EXPECT_EQ(selected_button, c.hit >= 0 ? c.hit : 2) << c.x << "," << c.y;
    }
    // "Quit" from its top left corner.
    push(mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 96, 1024));
    EXPECT_FALSE(run_loop_iteration());
}

// SDL's virtual joystick stands in for a gamepad that is plugged in.
TEST_F(MainLoop, GamepadIsOpenedWhenAddedAndItsStartPresses)
{
    start_with_copy();
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;  // mapped in the order of SDL_GamepadButton
    desc.name = "test pad";
    const SDL_JoystickID pad_id = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(pad_id, 0u) << SDL_GetError();

    EXPECT_TRUE(run_loop_iteration());  // takes the "added" event
    EXPECT_NE(SDL_GetGamepadFromID(pad_id), nullptr) << "the gamepad was not opened";

    SDL_Joystick *stick = SDL_OpenJoystick(pad_id);  // the test's own handle, to press a button
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    selected_button = 3;  // "Quit"
    SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_START, true);
    const bool goes_on = run_loop_iteration();
    SDL_CloseJoystick(stick);
    SDL_DetachVirtualJoystick(pad_id);
    EXPECT_FALSE(goes_on) << "Start did not press the selected \"Quit\"";
}

// The arguments of main reach the game, all but "--setup". "Play" is
// pressed by the scripted press; should it not end the loop, the screenshot
// of the built screen does, 20 frames on.
TEST_F(MainLoop, PlayHandsTheLaunchersArgumentsToTheGame)
{
    std::filesystem::create_directories(user / "bin");
    std::filesystem::copy_file(TOOL_ARG_RECORDER, user / "bin/rallox.exe");
    const std::string record = user / "args";
    ScopedEnv env({{"RALLOX_TEST_ARGS_FILE", record}});
    const std::string shots = user / "shot";
    current_screen = SCREEN_BUILT;
    press_button = "0";
    shot_prefix = shots.c_str();
    frame_counter = 0;
    char program[] = "/opt/rallox/rallox-launcher", setup[] = "--setup", windowed[] = "--windowed",
         spaced[] = "two words";
    char *argv[] = {program, setup, windowed, spaced, nullptr};

    run_window_loop(4, argv);

    EXPECT_FALSE(exists(shots + "-2.bmp")) << "\"Play\" did not end the loop";
    ASSERT_TRUE(wait_for_record(record, 20000)) << "the game was not started";
    EXPECT_EQ(recorded_args(record), (std::vector<std::string>{user / "bin/rallox.exe", "--windowed", "two words"}));
}

TEST_F(MainLoop, EscapeEndsTheLoopOutsideAJob)
{
    start_with_copy();
    push(key(SDLK_ESCAPE));
    EXPECT_FALSE(run_loop_iteration());
}

TEST_F(MainLoop, WhileAJobRunsOnlyAQuitEventCounts)
{
    start_with_copy();
    start_job(held_job);
    // The buttons of the last frame are still laid out, "Quit" under the pointer.
    for (const SDL_Event &event : {key(SDLK_ESCAPE), key(SDLK_RETURN), pad(SDL_GAMEPAD_BUTTON_START),
                                   mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 530)})
        push(event);
    EXPECT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_WORKING);
    EXPECT_STREQ(source_path, "");
    EXPECT_EQ(button_count, 0);

    push(of_type(SDL_EVENT_QUIT));
    EXPECT_FALSE(run_loop_iteration());
}

TEST_F(MainLoop, JobEndShowsItsScreenWithTheFirstButtonSelected)
{
    for (int ok : {0, 1}) {
        start_with_copy();
        start_job(held_job);
        EXPECT_EQ(status.done.load(), 0);
        EXPECT_EQ(status.ok.load(), 1);
        ASSERT_TRUE(run_loop_iteration());
        EXPECT_EQ(current_screen, SCREEN_WORKING);
        EXPECT_EQ(button_count, 0);

        job_release = ok;
        ASSERT_TRUE(wait_for_job_end(60000));
        job_release = -1;
        push(key(SDLK_DOWN));  // moved in the same iteration, before the switch
        ASSERT_TRUE(run_loop_iteration());
        EXPECT_EQ(current_screen, ok ? SCREEN_BUILT : SCREEN_FAILED);
        EXPECT_EQ(selected_button, 0);
        EXPECT_EQ(button_actions[0], ok ? ACTION_PLAY : ACTION_BACK);
        current_screen = SCREEN_START;
    }
}

TEST_F(MainLoop, ButtonActions)
{
    // "Use the copy found here" sets up from the found copy.
    start_with_copy();
    push(key(SDLK_RETURN));
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_NE(current_screen, SCREEN_START);  // working, or already the job's end screen
    EXPECT_STREQ(source_path, "/copies/RALLOX");
    ASSERT_TRUE(wait_for_job_end(60000));

    // "Back" returns to the start screen, "Add the fan cars..." starts the
    // fan pack without touching source_path.
    current_screen = SCREEN_FAILED;
    ASSERT_TRUE(run_loop_iteration());
    push(pad(SDL_GAMEPAD_BUTTON_SOUTH));
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_START);

    current_screen = SCREEN_BUILT;
    ASSERT_TRUE(run_loop_iteration());
    SDL_strlcpy(source_path, "kept", sizeof source_path);
    activate_button(1);
    EXPECT_EQ(current_screen, SCREEN_WORKING);
    EXPECT_STREQ(source_path, "kept");
    ASSERT_TRUE(wait_for_job_end(60000));

    // "Play" without a game that can start shows why, and the window stays.
    current_screen = SCREEN_BUILT;
    selected_button = 0;
    ASSERT_TRUE(run_loop_iteration());
    push(key(SDLK_SPACE));
    EXPECT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_FAILED);
    EXPECT_EQ(button_actions[selected_button], ACTION_BACK);
    const StatusCopy shown = read_status();
    EXPECT_EQ(shown.title, "Could not start the game");
    EXPECT_NE(shown.detail, "");
}

TEST_F(MainLoop, OutOfRangeActivationsDoNothing)
{
    start_with_copy();
    for (int index : {-1, 4, 7, 1000}) {
        activate_button(index);
        EXPECT_EQ(current_screen, SCREEN_START) << index;
        EXPECT_EQ(dialog_done.load(), 0) << index;
    }
}

TEST_F(MainLoop, DialogAnswers)
{
    start_with_copy();

    // A cancel (empty list) or an error (no list) changes nothing.
    const char *const empty_list[] = {nullptr};
    for (const char *const *list : {empty_list, static_cast<const char *const *>(nullptr)}) {
        dialog_result_callback(nullptr, list, -1);
        EXPECT_EQ(dialog_done.load(), 1);
        ASSERT_TRUE(run_loop_iteration());
        EXPECT_EQ(dialog_done.load(), 0);
        EXPECT_EQ(current_screen, SCREEN_START);
    }

    // Opening a dialog empties the last path; the dialog stays open.
    SDL_strlcpy(dialog_path, "/stale", sizeof dialog_path);
    selected_button = 2;
    push(key(SDLK_RETURN));
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_EQ(opened_dialogs(), std::vector<std::string>{"folder"});
    EXPECT_STREQ(dialog_path, "");
    EXPECT_EQ(current_screen, SCREEN_START);

    // A chosen path (the first of the list) starts the setup job from it.
    const char *const chosen[] = {"/downloads/setup_rallox.exe", "/other.exe", nullptr};
    dialog_result_callback(nullptr, chosen, 0);
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_NE(current_screen, SCREEN_START);
    EXPECT_STREQ(source_path, "/downloads/setup_rallox.exe");
    ASSERT_TRUE(wait_for_job_end(60000));
}

TEST_F(MainLoop, DialogAnswerDuringAJobIsDropped)
{
    start_with_copy();
    start_job(held_job);
    const char *const chosen[] = {"/late/answer", nullptr};
    dialog_result_callback(nullptr, chosen, 0);
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_EQ(dialog_done.load(), 0);
    EXPECT_STREQ(source_path, "");
    EXPECT_EQ(status.done.load(), 0);  // still the held job

    job_release = 1;
    ASSERT_TRUE(wait_for_job_end(60000));
    ASSERT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_BUILT);
}

// The system's dialog answers late. However quickly the buttons are pressed
// meanwhile, one dialog opens and nothing starts; its answer starts the
// setup once, and after it a dialog opens again.
TEST_F(MainLoop, OneDialogAtATime)
{
    // Start screen with a found copy: tops 320, 384, 448, 512.
    const SDL_Event on_copy = mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 330),
                    on_installer = mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 400),
                    on_folder = mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 460),
                    to_folder = mouse(SDL_EVENT_MOUSE_MOTION, 500, 460);
    struct Case {
        const char *name;
        std::vector<std::vector<SDL_Event>> frames;  // the events of each iteration
        const char *dialog;                          // the one that opens
    };
    const Case cases[] = {
        {"double click", {{on_installer, on_installer}}, "file"},
        {"a click, then a double click", {{on_installer}, {on_installer, on_installer}}, "file"},
        {"South and Start in one frame",
         {{to_folder, pad(SDL_GAMEPAD_BUTTON_SOUTH), pad(SDL_GAMEPAD_BUTTON_START)}},
         "folder"},
        {"then the other dialog, the found copy, Return on the found copy",
         {{on_folder}, {on_installer, on_copy}, {key(SDLK_RETURN)}},
         "folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_front_end();
        reset_dialogs();
        source_path[0] = '\0';
        start_with_copy();
        for (const std::vector<SDL_Event> &frame : c.frames) {
            for (const SDL_Event &event : frame)
                push(event);
            ASSERT_TRUE(run_loop_iteration());
            EXPECT_EQ(current_screen, SCREEN_START);
        }
        EXPECT_EQ(opened_dialogs(), std::vector<std::string>{c.dialog});

        // The answer comes from another thread while the loop runs on.
        std::thread answer = answer_dialog("/late/setup_rallox.exe");
        const bool started = wait_until(
            [] {
                run_loop_iteration();
                return current_screen != SCREEN_START;
            },
            60000);
        answer.join();
        ASSERT_TRUE(started);
        EXPECT_STREQ(source_path, "/late/setup_rallox.exe");
        ASSERT_TRUE(wait_for_job_end(60000));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(run_loop_iteration());
        EXPECT_EQ(current_screen, SCREEN_FAILED);  // nothing there to set up from, and no second job
        EXPECT_EQ(opened_dialogs().size(), 1u);

        // "Back", then the installer: a dialog opens again.
        push(key(SDLK_RETURN));
        ASSERT_TRUE(run_loop_iteration());
        ASSERT_EQ(current_screen, SCREEN_START);
        push(on_installer);
        ASSERT_TRUE(run_loop_iteration());
        EXPECT_EQ(opened_dialogs(), (std::vector<std::string>{c.dialog, "file"}));
    }
}

// Once an iteration has decided to end the loop ("Play", "Quit", Escape, the
// window closed), its later presses do nothing and its dialog answer is not
// taken: "Play" starts the game once, and no job starts only to be abandoned.
TEST_F(MainLoop, NothingActsOnceTheIterationEndsTheLoop)
{
    // The game waits at its gate, so each start is still running when counted.
    const std::string game = user / "bin/rallox.exe", gate = user / "gate";
    std::filesystem::create_directories(user / "bin");
    std::filesystem::copy_file(TOOL_ARG_RECORDER, game);
    ScopedEnv env({{"RALLOX_TEST_ARGS_FILE", user / "args"}, {"RALLOX_TEST_GATE", gate}});
    // Built screen: "Play" 384, fan pack 448, "Quit" 512. Start screen with a
    // found copy: the copy 320, ..., "Quit" 512.
    const SDL_Event on_play = mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 400),
                    on_fan_pack = mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 460),
                    on_quit = mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 500, 530);
    struct Case {
        const char *name;
        Screen screen;
        std::vector<SDL_Event> events;  // one iteration's
        bool answer_waiting;            // a dialog's answer waits for the pick-up
        size_t games;                   // started
    };
    const Case cases[] = {
        {"Return twice on Play", SCREEN_BUILT, {key(SDLK_RETURN), key(SDLK_RETURN)}, false, 1},
        {"South and Start on Play",
         SCREEN_BUILT,
         {pad(SDL_GAMEPAD_BUTTON_SOUTH), pad(SDL_GAMEPAD_BUTTON_START)},
         false,
         1},
        {"a key and a click on Play", SCREEN_BUILT, {key(SDLK_SPACE), on_play}, false, 1},
        {"Play, then the fan pack", SCREEN_BUILT, {on_play, on_fan_pack}, false, 1},
        {"Escape, then Play", SCREEN_BUILT, {key(SDLK_ESCAPE), key(SDLK_RETURN)}, false, 0},
        {"the window closed, then Play",
         SCREEN_BUILT,
         {of_type(SDL_EVENT_QUIT), pad(SDL_GAMEPAD_BUTTON_SOUTH)},
         false,
         0},
        {"Quit, then the found copy", SCREEN_START, {on_quit, key(SDLK_RETURN)}, false, 0},
        {"Escape with a chosen path waiting", SCREEN_START, {key(SDLK_ESCAPE)}, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_front_end();
        source_path[0] = '\0';
        copy_found = 1;
        SDL_strlcpy(found_copy_path, "/copies/RALLOX", sizeof found_copy_path);
        current_screen = c.screen;
        ASSERT_TRUE(run_loop_iteration());  // lays the buttons out
        if (c.answer_waiting) {
            const char *const chosen[] = {"/downloads/setup_rallox.exe", nullptr};
            dialog_result_callback(nullptr, chosen, 0);
        }
        for (const SDL_Event &event : c.events)
            push(event);
        EXPECT_FALSE(run_loop_iteration());

        EXPECT_EQ(processes_mentioning(game).size(), c.games);
        EXPECT_EQ(current_screen, c.screen);
        EXPECT_EQ(status.done.load(), 1) << "a job was started";
        EXPECT_STREQ(source_path, "");
        EXPECT_EQ(dialog_done.load(), c.answer_waiting ? 1 : 0);

        write_file(gate, "");
        EXPECT_TRUE(wait_until([&] { return processes_mentioning(game).empty(); }, 60000));
        std::filesystem::remove(gate);
    }
}

TEST_F(MainLoop, ScriptedPressComesInTheSixthIteration)
{
    start_with_copy();
    struct Case {
        const char *press;
        bool ends_loop;
        bool starts_job;
    };
    // "3" is "Quit"; text that is no number reads as 0, the found copy; an
    // index past the buttons does nothing.
    const Case cases[] = {{"3", true, false}, {"x", false, true}, {"9", false, false}};
    for (const Case &c : cases) {
        press_button = c.press;
        frame_counter = 1;  // as after the first iteration
        current_screen = SCREEN_START;
        source_path[0] = '\0';
        for (int i = 2; i <= 5; ++i)
            ASSERT_TRUE(run_loop_iteration()) << c.press << " iteration " << i;
        EXPECT_EQ(current_screen, SCREEN_START);
        EXPECT_EQ(run_loop_iteration(), !c.ends_loop) << c.press;  // the sixth
        EXPECT_EQ(current_screen != SCREEN_START, c.starts_job) << c.press;
        EXPECT_EQ(source_path[0] != '\0', c.starts_job) << c.press;
        ASSERT_TRUE(wait_for_job_end(60000));
        current_screen = SCREEN_START;
        EXPECT_TRUE(run_loop_iteration());  // never again
        EXPECT_EQ(current_screen, SCREEN_START);
    }
}

// Each stretch of frames on one screen is shot once, when its 20th frame has
// been drawn; a stretch of 19 is never shot, and a screen shown again after
// another starts a stretch of its own. With a press set, a shot of the start
// or working screen does not end the run.
TEST_F(MainLoop, ScreenshotOnTheTwentiethFrameOfEachStretchOnly)
{
    const std::string prefix = user / "shot";
    shot_prefix = prefix.c_str();
    press_button = "9";   // no such button
    frame_counter = 100;  // the scripted press is long past
    struct Stretch {
        Screen screen;
        int frames;
        const char *file;  // shot at the 20th frame
    };
    const Stretch stretches[] = {
        {SCREEN_START, 50, "shot-0.bmp"},
        {SCREEN_WORKING, 19, nullptr},
        {SCREEN_START, 20, "shot-0.bmp"},
        {SCREEN_WORKING, 25, "shot-1.bmp"},
    };
    int index = 0;
    for (const Stretch &stretch : stretches) {
        SCOPED_TRACE(index++);
        current_screen = stretch.screen;
        status.done.store(stretch.screen == SCREEN_WORKING ? 0 : 1);  // as while a job runs
        for (int frame = 1; frame <= stretch.frames; ++frame) {
            ASSERT_TRUE(run_loop_iteration()) << "frame " << frame;
            const bool shot = stretch.file && exists(user / stretch.file);
            EXPECT_EQ(shot, frame == 20) << "frame " << frame;
            if (shot)
                std::filesystem::remove(user / stretch.file);  // so a second shot would show
        }
        EXPECT_FALSE(exists(user / "shot-1.bmp"));
    }
    status.done.store(1);
}

TEST_F(MainLoop, UserEventWithoutAPressDoesNothing)
{
    start_with_copy();
    push(of_type(SDL_EVENT_USER));
    EXPECT_TRUE(run_loop_iteration());
    EXPECT_EQ(current_screen, SCREEN_START);
}

// A worker that still runs, or the thread that waits for an open dialog,
// may be inside SDL: the process ends without shutting SDL down under it.
TEST_F(MainLoop, LeavingWhileAJobRunsOrADialogIsOpenEndsTheProcessWithoutReturning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start_job(held_job);
            push(of_type(SDL_EVENT_QUIT));
            run_window_loop(0, nullptr);
            std::exit(3);  // returned to main, which would shut SDL down under the worker
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            start_with_copy();
            push(key(SDLK_DOWN));
            push(key(SDLK_RETURN));  // the installer's dialog, held open
            run_loop_iteration();
            push(of_type(SDL_EVENT_QUIT));
            run_window_loop(0, nullptr);
            std::exit(opened_dialogs().size() == 1 ? 3 : 4);
        },
        testing::ExitedWithCode(0), "");
}
