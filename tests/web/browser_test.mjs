// The page in headless Chromium, typed into key by key, against the native
// program fed the same lines: the screen must be what a terminal running the
// native program shows, echo included, and the exit code the same.
//   node tests/web/browser_test.mjs NATIVE_PROGRAM WEB_DIRECTORY [SCREENSHOT]
import { describe, launchBrowser, nativeScreen, screenReaching, serve, stepLines } from './support.mjs';

const [nativeProgram, webDirectory, screenshot] = process.argv.slice(2);
if (!nativeProgram || !webDirectory) {
  console.error('usage: browser_test.mjs NATIVE_PROGRAM WEB_DIRECTORY [SCREENSHOT]');
  process.exit(2);
}

// Each step is one line typed at a prompt: its keys, where '\b' stands for
// Backspace; or, with paste, lines pasted at once; or Ctrl-D at an empty
// line (the end of input); or Ctrl-C, which ends the run as a terminal's
// interrupt ends a process (128 + SIGINT).
const kSessions = [
  { name: 'walk-through', steps: [{ keys: '4' }, { keys: '5 3' }, { keys: '5' }] },
  { name: 'overflow, error 205', steps: [{ keys: '3' }, { keys: '171' }] },
  { name: 'not a number, error 106', steps: [{ keys: '1' }, { keys: '5 x' }] },
  { name: 'Backspace edits', steps: [{ keys: '44\b' }, { keys: '12\b0 3x\b' }, { keys: '0' }, { keys: '7\b\b2' },
                                      { keys: '2 1\b10' }, { keys: 'x\b5' }] },
  { name: 'pasted lines', steps: [{ paste: '1\n5 2\n0\n4\n52 5\n5\n' }] },
  { name: 'Ctrl-D at the exit prompt', steps: [{ keys: '2' }, { keys: '3 4' }, { control: 'd' }] },
  { name: 'Ctrl-C at a prompt', steps: [{ keys: '3' }, { control: 'c' }] },
];

async function pageScreen(browserPage, url, session, expected) {
  await browserPage.goto(url);
  await browserPage.waitForFunction(() => window.calcomb !== undefined);
  let shown = 0;  // the expected lines before the next step's echo
  for (const step of session.steps) {
    // Type only once the program shows what it shows before this read.
    const lines = stepLines(step);
    const marker = step.control === 'c' ? '^C' : lines[0];
    const echoAt = marker === undefined ? expected.lines.length : expected.lines.indexOf(marker, shown);
    await screenReaching(browserPage, expected.lines.slice(0, echoAt === -1 ? shown : echoAt));
    if (step.control !== undefined) {
      await browserPage.keyboard.down('Control');
      await browserPage.keyboard.press(step.control === 'd' ? 'KeyD' : 'KeyC');
      await browserPage.keyboard.up('Control');
    } else if (step.paste !== undefined) {
      await browserPage.evaluate((text) => window.calcomb.terminal.paste(text), step.paste);
    } else {
      for (const key of step.keys) {
        if (key === '\b') await browserPage.keyboard.press('Backspace');
        else await browserPage.keyboard.type(key);
      }
      await browserPage.keyboard.press('Enter');
    }
    shown = echoAt + lines.length;
  }
  await browserPage.waitForFunction(() => window.calcomb.exitCode !== null, { timeout: 20000 });
  const lines = await screenReaching(browserPage, expected.lines);
  const exitCode = await browserPage.evaluate(() => window.calcomb.exitCode);
  return { lines, exitCode };
}

const server = await serve(webDirectory);
const { browser, close } = await launchBrowser();
let failures = 0;
try {
  const browserPage = await browser.newPage();
  await browserPage.setViewport({ width: 1000, height: 780 });
  const foreign = [];
  browserPage.on('request', (request) => {
    if (!request.url().startsWith(server.url)) foreign.push(request.url());
  });
  const pageErrors = [];
  browserPage.on('pageerror', (error) => pageErrors.push(String(error)));
  for (const session of kSessions) {
    const expected = await nativeScreen(nativeProgram, session);
    const got = await pageScreen(browserPage, server.url, session, expected);
    const same = got.exitCode === expected.exitCode && got.lines.join('\n') === expected.lines.join('\n');
    console.log(`${same ? 'ok  ' : 'FAIL'} ${session.name}: exit code ${got.exitCode}, ${got.lines.length} lines`);
    if (!same) {
      ++failures;
      console.log(`native (exit code ${expected.exitCode}):\n${describe(expected.lines)}`);
      console.log(`page (exit code ${got.exitCode}):\n${describe(got.lines)}`);
    }
    if (session.name === 'walk-through' && screenshot) {
      await browserPage.screenshot({ path: screenshot });
      console.log(`screenshot of the finished session: ${screenshot}`);
    }
  }
  if (foreign.length > 0) {
    ++failures;
    console.log(`FAIL the page loaded from other sites: ${foreign.join(' ')}`);
  }
  if (pageErrors.length > 0) {
    ++failures;
    console.log(`FAIL errors in the page: ${pageErrors.join('; ')}`);
  }
} finally {
  await close();
  server.close();
}
process.exit(failures === 0 ? 0 : 1);
