// The page as a blind user meets it: Orca, the screen reader, listens while
// sessions are typed into the page with real key events, in Chromium and
// Firefox (and WebKit's MiniBrowser when asked), against the native program
// typed into the same way on a terminal. Orca's debug log records each
// utterance it sends to speech ("SPEECH OUTPUT"); for each session:
// - every line the native program writes is said, in order (blank lines
//   aside, spaces collapsed, report addresses masked), the reports included;
// - no typed line is said twice: the screen reader's own key echo says each
//   key, and nothing says the terminal's echo of the line again;
// - the terminal's input is named in Italian, never in English: once the
//   sessions are over, the focus leaves it (Tab) and comes back
//   (Shift-Tab), and its name is said on the return;
// - the run's end and exit code, from the status line, are said;
// - after the last session, Orca's browse mode reads the transcript again
//   (every run of the visit, each below the page's separator),
//   every line of the screen in order, the echoed input included.
//   node tests/web/screen_reader_test.mjs [--engines=chromium,firefox,webkit] NATIVE_PROGRAM WEB_DIRECTORY
//
// The desktop is the test's own, as on a machine with no screen and no
// sound card: Xvfb, a D-Bus session bus with no services to start on
// demand, the accessibility bus (at-spi2-core) switched on, PulseAudio with
// a null sink for a sound card, speech-dispatcher with espeak-ng, and Orca
// with braille off. Without the sound server Orca waits on speech and says
// nothing after its first words; with speech switched off it skips live
// regions; so both are real. Keys go to the browser's window through
// xdotool, as X key events. Each browser opens the page as a user does:
// the address typed into its address bar, then Enter; each session after
// the first starts with Enter at the end of the run before, as the page
// offers.
//
// Starting the desktop, Orca or a browser is tried again when it fails;
// what Orca says is never: a session is typed once and judged once.
import { execFile, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';

import { endGroup, kQuietFirefox, miniBrowser, startGroup, startXvfb } from './engines.mjs';
import { describe, nativeOnTerminal, serve, stepLines, withoutAddresses } from './support.mjs';

const run = promisify(execFile);
const kEngineNames = ['chromium', 'firefox', 'webkit'];
const options = process.argv.slice(2).filter((argument) => argument.startsWith('--'));
const [nativeProgram, webDirectory] = process.argv.slice(2).filter((argument) => !argument.startsWith('--'));
const engineOption = options.find((option) => option.startsWith('--engines='));
const engines = engineOption ? engineOption.slice('--engines='.length).split(',') : ['chromium', 'firefox'];
if (!nativeProgram || !webDirectory || engines.some((engine) => !kEngineNames.includes(engine))) {
  console.error(`usage: screen_reader_test.mjs [--engines=${kEngineNames.join(',')}] NATIVE_PROGRAM WEB_DIRECTORY`);
  process.exit(2);
}

// A result, an overflow's report, and a number the reader rejects.
const kSessions = [
  { name: 'a result', steps: [{ keys: '4' }, { keys: '5 3' }, { keys: '5' }] },
  { name: 'overflow, error 205', steps: [{ keys: '1' }, { keys: '200 180' }] },
  { name: 'not a number, error 106', steps: [{ keys: '4' }, { keys: '$1G 3' }] },
];
// The name of the terminal's input, as the page gives it, and xterm.js's
// own English one, which must never be heard.
const kInputName = 'Terminale di calcomb';
const kEnglishName = 'Terminal input';
const kEndOfRun = /^(Esecuzione terminata|Interrotto) .*codice di uscita (\d+)/;
// What the status says each end means, by exit code.
const kMeanings = new Map([
  [0, /finito normalmente/],
  [205, /troppo grande per il calcolatore/],
  [106, /non era un numero intero/],
]);

const kStartTries = 3;
const kStartTimeout = 60000;
// How long Orca may take to say what the test waits for.
const kSpeechTimeout = 20000;

// Each step's wait and failure, for the report.
function note(text) {
  console.log(`  ${text}`);
}

// Polls check() until it returns something other than undefined or null;
// null after timeout milliseconds.
async function until(check, timeout, interval = 50) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== null) return value;
    if (Date.now() > deadline) return null;
    await sleep(interval);
  }
}

async function tries(what, start) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await start();
    } catch (error) {
      if (attempt === kStartTries) throw new Error(`${what}: ${error.message}`);
      note(`${what} failed (${error.message}); trying again`);
    }
  }
}

// The desktop's services, each in a process group of its own, and the
// environment that reaches them.
async function startDesktop(home) {
  const runtime = join(home, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    LANG: 'C.UTF-8',
    GSETTINGS_BACKEND: 'memory',
    GTK_USE_PORTAL: '0',
    // GTK programs (Firefox, WebKit) load their accessibility bridge.
    GNOME_ACCESSIBILITY: '1',
    NO_AT_BRIDGE: '0',
  };
  const stops = [];  // last started, first stopped
  const started = (child) => stops.unshift(() => endGroup(child, 2000));
  const stop = async () => {
    for (const stopOne of stops) await stopOne();
  };
  try {
    const xvfb = await startXvfb();
    stops.unshift(xvfb.stop);
    env.DISPLAY = xvfb.display;
    // The session bus: no service directories, so that nothing is started
    // on demand (portals, settings daemons) outside the test's groups.
    const busConfig = join(home, 'session.conf');
    writeFileSync(busConfig, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${join(runtime, 'bus')}</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`);
    const bus = startGroup('dbus-daemon', ['--config-file', busConfig, '--nofork', '--print-address=1'],
                           { env, stdio: ['ignore', 'pipe', 'ignore'] });
    started(bus);
    let address = '';
    bus.stdout.setEncoding('utf8');
    bus.stdout.on('data', (chunk) => {
      address += chunk;
    });
    if (!(await until(() => (address.includes('\n') ? true : null), 10000))) throw new Error('no session bus');
    env.DBUS_SESSION_BUS_ADDRESS = address.trim();
    // The accessibility bus, and its switch: toolkits and browsers expose
    // their accessible objects only while IsEnabled is true.
    started(startGroup('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], { env, stdio: 'ignore' }));
    const enabled = await until(() => {
      const set = spawnSync('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
        'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', 'string:IsEnabled', 'variant:boolean:true'],
      { env, stdio: 'ignore' });
      return set.status === 0 ? true : null;
    }, 10000, 200);
    if (!enabled) throw new Error('the accessibility bus did not start');
    // The sound card: a null sink that takes the speech and plays nothing.
    started(startGroup('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--disable-shm',
      '--load=module-null-sink sink_name=silent', '--load=module-native-protocol-unix'],
    { env, stdio: 'ignore' }));
    const sound = await until(() => (spawnSync('pactl', ['info'], { env, stdio: 'ignore' }).status === 0 ? true : null),
                              10000, 200);
    if (!sound) throw new Error('PulseAudio did not start');
    // Speech, in the foreground and never quitting for want of clients.
    started(startGroup('speech-dispatcher', ['--run-single', '--timeout', '0'], { env, stdio: 'ignore' }));
    const socket = join(runtime, 'speech-dispatcher', 'speechd.sock');
    if (!(await until(() => (existsSync(socket) ? true : null), 10000))) throw new Error('speech-dispatcher did not start');
    return { env, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Orca's debug log, read as it grows: each utterance, its lines with their
// spaces collapsed and report addresses masked.
class SpeechLog {
  constructor(path) {
    this.path = path;
    this.read = 0;
    this.pending = '';
    this.utterances = [];
    this.open = null;  // an utterance whose closing quote has not come yet
  }

  poll() {
    let text;
    try {
      text = readFileSync(this.path, 'utf8');
    } catch {
      return this.utterances;
    }
    const lines = (this.pending + text.slice(this.read)).split('\n');
    this.read = text.length;
    this.pending = lines.pop();
    for (const line of lines) {
      const start = /^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*)$/.exec(line);
      if (start) this.open = [];
      else if (this.open === null) continue;
      const body = start ? start[1] : line.trimStart();
      const end = /^(.*)'\s?(\{.*\}|\[\{.*\}\])\s*$/.exec(body);
      this.open.push(end ? end[1] : body);
      if (end) {
        this.utterances.push(this.open.map((part) => withoutAddresses([part.replace(/\s+/g, ' ').trim()])[0]));
        this.open = null;
      }
    }
    return this.utterances;
  }
}

// Whether wanted (lines) are said in order from utterance `from` on: the
// index of the utterance after the last one needed, or -1 with the first
// line missing.
function saidInOrder(utterances, from, wanted) {
  let at = from;
  let line = 0;
  let next = 0;
  for (const item of wanted) {
    let found = false;
    while (at < utterances.length && !found) {
      const lines = utterances[at];
      for (; line < lines.length; ++line) {
        if (lines[line] === item) {
          found = true;
          ++line;
          break;
        }
      }
      if (!found) {
        ++at;
        line = 0;
      }
    }
    if (!found) return { missing: item };
    next = at + 1;
  }
  return { next };
}

async function startOrca(desktop, log) {
  const env = { ...desktop.env, PYTHONPATH: fileURLToPath(new URL('orca', import.meta.url)), CALCOMB_ORCA_LOG: log,
               PYTHONDONTWRITEBYTECODE: '1' };
  const orca = startGroup('orca', ['--debug-file', log, '--disable', 'braille'], { env, stdio: 'ignore' });
  const speech = new SpeechLog(log);
  const ready = await until(() => (speech.poll().length > 0 ? true : null), kStartTimeout, 200);
  if (!ready) {
    await endGroup(orca, 1000);
    throw new Error('Orca said nothing');
  }
  return { speech, stop: () => endGroup(orca, 2000) };
}

// The browser's command line: a fresh profile, nothing going out but to
// the test's server, the accessibility tree built.
function browserCommand(name, home) {
  const profile = join(home, `${name}-profile`);
  mkdirSync(profile, { recursive: true });
  if (name === 'chromium') {
    return [process.env.CALCOMB_CHROMIUM ?? '/usr/bin/chromium', [
      '--no-sandbox', '--force-renderer-accessibility', `--user-data-dir=${profile}`, '--no-first-run',
      '--no-default-browser-check', '--disable-gpu', '--disable-features=Translate,MediaRouter',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--password-store=basic',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--window-position=0,0', '--window-size=1000,780',
      'about:blank']];
  }
  if (name === 'firefox') {
    const prefs = {
      ...kQuietFirefox,
      'browser.shell.checkDefaultBrowser': false,
      'browser.startup.homepage_override.mstone': 'ignore',
      'browser.aboutwelcome.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false,
      'browser.translations.enable': false,
      'keyword.enabled': false,
      'browser.fixup.alternate.enabled': false,
      'browser.search.suggest.enabled': false,
      'browser.urlbar.suggest.searches': false,
      'app.normandy.enabled': false,
      'extensions.getAddons.cache.enabled': false,
    };
    writeFileSync(join(profile, 'user.js'),
                  Object.entries(prefs).map(([key, value]) => `user_pref(${JSON.stringify(key)}, ${JSON.stringify(value)});\n`).join(''));
    return [process.env.CALCOMB_FIREFOX ?? '/usr/bin/firefox-esr',
            ['--no-remote', '--new-instance', '--profile', profile, '--width', '1000', '--height', '780', 'about:blank']];
  }
  return [miniBrowser(), ['about:blank']];
}

async function xdotool(env, ...args) {
  const { stdout } = await run('xdotool', args, { env });
  return stdout.trim();
}

// The browser started and its window given the keyboard's focus.
async function startBrowser(name, desktop, home) {
  const [command, args] = browserCommand(name, home);
  const browser = startGroup(command, args, { env: desktop.env, stdio: 'ignore' });
  const window = await until(async () => {
    try {
      const found = await xdotool(desktop.env, 'search', '--onlyvisible', '--name', '.');
      return found.split('\n').filter(Boolean).pop() ?? null;
    } catch {
      return null;  // none yet
    }
  }, kStartTimeout, 200);
  if (window === null) {
    await endGroup(browser, 1000);
    throw new Error(`no window from ${name}`);
  }
  await xdotool(desktop.env, 'windowfocus', '--sync', window);
  await sleep(1000);
  // MiniBrowser leaves the keyboard in its address bar when a page has
  // loaded: a click into the page (on the terminal, below the heading)
  // gives it the keys, as a user would.
  const intoPage = name !== 'webkit' ? async () => {} : async () => {
    await xdotool(desktop.env, 'mousemove', '--window', window, '--sync', '300', '250');
    await xdotool(desktop.env, 'click', '1');
  };
  return { window, intoPage, stop: () => endGroup(browser, 3000) };
}

// A session typed as a user types it, each line once the screen reader has
// said what comes before it; the utterances from the page's opening (with
// url) or the new run's start (Enter at the end of a run) to the run's end.
async function listenToSession(desktop, orca, browser, url, session, expected) {
  const { speech } = orca;
  const typing = speech.poll().length;
  if (url) {
    await xdotool(desktop.env, 'key', '--clearmodifiers', 'ctrl+l');
    await sleep(300);
    await xdotool(desktop.env, 'type', '--delay', '20', url);
  }
  await xdotool(desktop.env, 'key', 'Return');
  // The session's utterances begin after the key echo of the address's
  // Enter, or of the Enter that starts a new run.
  const entered = await until(() => {
    const at = speech.poll().findIndex((lines, i) => i >= typing && lines.join(' ') === 'return');
    return at === -1 ? null : at + 1;
  }, kSpeechTimeout);
  const from = entered ?? typing;
  await until(() => (speech.poll().slice(from).some((lines) => lines.some((said) => said.includes(kInputName))) ? true : null),
              3000);
  await browser.intoPage();
  const output = outputLines(session, expected);
  let shown = 0;
  for (const step of session.steps) {
    const [line] = stepLines(step);
    const echoAt = expected.lines.indexOf(line, shown);
    const before = output.filter((item) => item.at < echoAt).map((item) => item.line);
    const heard = await until(() => (saidInOrder(speech.poll(), from, before).next !== undefined ? true : null),
                              kSpeechTimeout);
    if (!heard) note(`${session.name}: not heard before typing ${JSON.stringify(line)}; typed all the same`);
    await xdotool(desktop.env, 'type', '--delay', '80', line);
    await xdotool(desktop.env, 'key', 'Return');
    shown = echoAt + 1;
  }
  await until(() => (speech.poll().slice(from).some((lines) => lines.some((said) => kEndOfRun.test(said))) ? true : null),
              kSpeechTimeout);
  // What is still on its way to the log.
  await sleep(500);
  return speech.poll().slice(from);
}

// Out of the terminal and back, as the page's help says (Tab, then
// Shift-Tab): the utterances from the Tab on, once the input's name is said
// on its return or the wait is over. A focus that comes back after the page
// has loaded is always presented, where the first one, given while the page
// loads, can go unsaid (Orca in Firefox at times presents the loaded page
// instead: its title and landmarks).
async function leaveAndReturn(desktop, orca) {
  const { speech } = orca;
  const from = speech.poll().length;
  await xdotool(desktop.env, 'key', 'Tab');
  await sleep(700);
  await xdotool(desktop.env, 'key', 'shift+Tab');
  await until(() => (speech.poll().slice(from).some((lines) => lines.some((said) => said.includes(kInputName))) ? true : null),
              kSpeechTimeout);
  await sleep(300);
  return speech.poll().slice(from);
}

// After a run: Orca's browse mode (Insert-A), its next heading (H), which is
// the transcript's, then a line at a time (Down): the utterances, which
// must say every line of the screen, the echoed input included, in order.
async function readTranscript(desktop, orca, lines) {
  const { speech } = orca;
  const from = speech.poll().length;
  const press = async (key, wait) => {
    await xdotool(desktop.env, 'key', key);
    await sleep(wait);
  };
  await press('Insert+a', 500);
  await press('h', 500);
  // A Down for each line, and a few more for the blank lines between.
  for (let i = 0; i <= lines.length + 6; ++i) await press('Down', 150);
  await sleep(500);
  const read = speech.poll().slice(from);
  // Back to focus mode, in which keys go to the page.
  await press('Insert+a', 500);
  return read;
}

// The native program's lines but for the echo of the steps' lines, each
// with its place on the screen; blank lines left out.
function outputLines(session, expected) {
  const echoes = new Set();
  let shown = 0;
  for (const step of session.steps) {
    const at = expected.lines.indexOf(stepLines(step)[0], shown);
    echoes.add(at);
    shown = at + 1;
  }
  return expected.lines.map((line, at) => ({ line: line.replace(/\s+/g, ' ').trim(), at }))
    .filter((item) => !echoes.has(item.at) && item.line !== '');
}

// The checks of one session; the number of failures.
function judge(engine, session, expected, utterances) {
  let failures = 0;
  const check = (ok, what, detail) => {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine}: ${session.name}: ${what}`);
    if (!ok) {
      ++failures;
      if (detail) console.log(detail);
    }
  };
  const heardLines = utterances.flat();
  const spoken = () => `Orca said:\n${describe(utterances.map((lines) => lines.join(' / ')))}`;
  const output = outputLines(session, expected).map((item) => item.line);
  const order = saidInOrder(utterances, 0, output);
  check(order.missing === undefined, `all ${output.length} lines of the program said, in order`,
        `first line not said in order: ${JSON.stringify(order.missing)}\nthe program's lines:\n${describe(output)}\n${spoken()}`);
  for (const step of session.steps) {
    const [line] = stepLines(step);
    // A key said once by the screen reader's key echo each time it is
    // typed; a whole line never.
    const typed = session.steps.flatMap((other) => [...stepLines(other)[0]]).filter((key) => key === line).length;
    const allowed = [...line].length === 1 ? typed : 0;
    const said = heardLines.filter((heard) => heard === line).length;
    check(said <= allowed, `typed line ${JSON.stringify(line)} said ${said} times as a whole (key echo allows ${allowed})`,
          spoken());
  }
  check(!heardLines.some((heard) => heard.includes(kEnglishName)), `the input never named "${kEnglishName}"`, spoken());
  const end = heardLines.map((heard) => kEndOfRun.exec(heard)).find(Boolean);
  check(end !== undefined && Number(end[2]) === expected.exitCode, `the run's end said, exit code ${end?.[2]} ` +
        `(native ${expected.exitCode})`, spoken());
  // And what it means, in the same words as the status line.
  const meaning = kMeanings.get(expected.exitCode);
  const explained = heardLines.slice(heardLines.findIndex((heard) => kEndOfRun.test(heard))).join(' ');
  check(end !== undefined && meaning.test(explained), `the run's end explained: ${meaning}`, spoken());
  return failures;
}

async function runEngine(name, desktop, home, server, expectations) {
  let failures = 0;
  const started = Date.now();
  const log = join(home, `orca-${name}.log`);
  const orca = await tries(`${name}: Orca`, () => startOrca(desktop, log));
  try {
    const browser = await tries(`${name}: the browser`, () => startBrowser(name, desktop, home));
    try {
      let named = false;
      for (const session of kSessions) {
        const expected = expectations.get(session);
        // The page opened for the first session; the others begin as a user
        // begins again, with Enter at the end of the run before.
        const url = session === kSessions[0] ? server.url : null;
        const utterances = await listenToSession(desktop, orca, browser, url, session, expected);
        failures += judge(name, session, expected, utterances);
        named ||= utterances.flat().some((heard) => heard.includes(kInputName));
        if (session === kSessions[kSessions.length - 1]) {
          const back = (await leaveAndReturn(desktop, orca)).flat();
          const namedOnReturn = back.some((said) => said.includes(kInputName)) &&
                                !back.some((said) => said.includes(kEnglishName));
          console.log(`${namedOnReturn ? 'ok  ' : 'FAIL'} ${name}: back in the terminal by Shift-Tab, the input named ` +
                      `"${kInputName}", never "${kEnglishName}"`);
          if (!namedOnReturn) {
            ++failures;
            console.log(`Orca said:\n${describe(back)}`);
          }
          // The transcript holds every run of the visit, each after the
          // first below the page's separator line.
          const wanted = kSessions.flatMap((run, i) => [...(i === 0 ? [] : [`----- esecuzione ${i + 1} -----`]),
                                                       ...expectations.get(run).lines])
            .map((line) => line.replace(/\s+/g, ' ').trim()).filter((line) => line !== '');
          const read = await readTranscript(desktop, orca, wanted);
          const order = saidInOrder(read, 0, wanted);
          console.log(`${order.missing === undefined ? 'ok  ' : 'FAIL'} ${name}: the transcript read again in browse ` +
                      `mode, all ${wanted.length} lines of the ${kSessions.length} runs in order`);
          if (order.missing !== undefined) {
            ++failures;
            console.log(`first line not read: ${JSON.stringify(order.missing)}\nOrca said:\n` +
                        `${describe(read.map((lines) => lines.join(' / ')))}`);
          }
        }
        if (session === kSessions[0] || process.env.CALCOMB_ORCA_ALL) {
          console.log(`  ${name}, what Orca said:\n${describe(utterances.map((lines) => lines.join(' / ')))}`);
        }
      }
      // Said when the input takes the focus as the page opens, which a
      // new run on the same page does not announce again, and which Orca
      // in Firefox at times leaves unsaid (above): the return by Shift-Tab
      // is the check, this a note.
      if (!named) note(`${name}: the input's name not said as the page opened`);
    } finally {
      await browser.stop();
    }
  } finally {
    await orca.stop();
  }
  console.log(`${name}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return failures;
}

let failures = 0;
const expectations = new Map();
for (const session of kSessions) expectations.set(session, await nativeOnTerminal(nativeProgram, session));
const home = mkdtempSync(join(tmpdir(), 'calcomb-orca-'));
const server = await serve(webDirectory);
let desktop = null;
try {
  desktop = await tries('the desktop', () => startDesktop(home));
  for (const name of engines) {
    try {
      failures += await runEngine(name, desktop, home, server, expectations);
    } catch (error) {
      ++failures;
      console.log(`FAIL ${name}: ${error.stack}`);
    }
  }
} catch (error) {
  ++failures;
  console.log(`FAIL ${error.message}`);
} finally {
  await desktop?.stop();
  await server.close();
  rmSync(home, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
