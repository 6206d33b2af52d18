// What every browser scenario needs: a fresh `cuewright` on a free port
// with its own data folder, the system's Chromium driven through
// playwright-core (which never downloads a browser of its own), and small
// helpers to wait for the page, send automation commands through it and
// read colours off screenshots.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { inflateSync } from 'node:zlib';

export const CHROMIUM = process.env.CUEWRIGHT_CHROMIUM || '/usr/bin/chromium';

export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Keep animation frames coming in a page nobody looks at.
  '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];

// Generous: a timeout is a failure, not a measurement.
export const TIMEOUT_MS = 30000;

export function findProgram() {
  const candidates = [process.env.CUEWRIGHT_BIN, path.resolve('build/web/cuewright')].filter(Boolean);
  return candidates.find((candidate) => existsSync(candidate));
}

// Starts `cuewright` on a free port in a fresh data folder and resolves
// once it printed its address. Scenarios check the store through the
// page's socket, so the program takes the automation protocol (behind its
// token) unless `automation` is false.
// `wrapper`: a command that runs the program (given last, with its
// options), as `unshare` does; it must exec it, so signals reach it.
export async function startServer({ program, args = [], dataDir, automation = true, env = {}, wrapper = [] } = {}) {
  const folder = dataDir || mkdtempSync(path.join(tmpdir(), 'cuewright-browser-'));
  const options = ['--port', '0', '--data-dir', folder, ...(automation ? ['--automation'] : []), ...args];
  const [command, ...commandArgs] = [...wrapper, program, ...options];
  const child = spawn(command, commandArgs, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let output = '';
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`cuewright printed no address:\n${output}\n${errors}`)), TIMEOUT_MS);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/\S+/);
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`cuewright exited with ${code}:\n${errors}`));
    });
  });
  return {
    url,
    child,
    dataDir: folder,
    stderr: () => errors,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      if (!dataDir) rmSync(folder, { recursive: true, force: true });
      return child.exitCode;
    },
  };
}

export async function launchBrowser() {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(path.join(tmpdir(), 'cuewright-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 390, height: 844 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits until it drew its first state.
export async function openPage(browser, url, viewport) {
  const page = await browser.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.cuewright?.ready === true, null, { timeout: TIMEOUT_MS, polling: 50 });
  return page;
}

// Sends an automation command through the page's own connection.
export function command(page, request) {
  return page.evaluate((r) => window.cuewright.command(r), request);
}

export function state(page) {
  return page.evaluate(() => window.cuewright.state);
}

export async function waitFor(page, predicate, argument) {
  // waitForFunction takes the promise an async check returns for a yes at
  // once, so such a check is polled from here, awaited each time.
  if (predicate.constructor.name === 'AsyncFunction') {
    await until(async () => Boolean(await page.evaluate(predicate, argument)), `the page to see ${predicate}`);
    return;
  }
  await page.waitForFunction(predicate, argument, { timeout: TIMEOUT_MS, polling: 50 });
}

// Polls a check that runs here, in Node, until it holds.
export async function until(check, what = 'a condition') {
  const deadline = Date.now() + TIMEOUT_MS;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Controls of the screen on top (screens below stay in the page, covered).
export const onTop = (selector) => `#window > .layer:last-of-type ${selector}`;

export function waitForTop(page, screen) {
  return waitFor(page, (wanted) => window.cuewright.state.top === wanted, screen);
}

// --- acting as a person ------------------------------------------------
//
// A person reaches a control where it is drawn. These helpers find the
// point of a control (its centre, or a share of its box), check that the
// element drawn there is the control itself (or inside it), and only then
// press the mouse or type. A control covered by another element, or drawn
// without a place of its own, fails the test here.

// The point of the first element matching `selector`, checked as above.
// `at` is the share of the box across and down, the centre by default.
export async function reachable(page, selector, at = [0.5, 0.5]) {
  const control = page.locator(selector).first();
  await control.waitFor({ state: 'visible', timeout: TIMEOUT_MS });
  let problem = 'no box';
  const deadline = Date.now() + TIMEOUT_MS;
  while (Date.now() < deadline) {
    const box = await control.boundingBox();
    if (box && box.width > 0 && box.height > 0) {
      const x = box.x + box.width * at[0];
      const y = box.y + box.height * at[1];
      problem = await control.evaluate((element, [px, py]) => {
        if (px < 0 || py < 0 || px >= innerWidth || py >= innerHeight) return `outside the viewport at (${px}, ${py})`;
        const hit = document.elementFromPoint(px, py);
        if (hit && (hit === element || element.contains(hit))) return null;
        const name = (e) => (e ? `<${e.tagName.toLowerCase()} class="${e.className}"${e.dataset?.name ? ` data-name="${e.dataset.name}"` : ''}>` : 'nothing');
        return `covered at (${Math.round(px)}, ${Math.round(py)}) by ${name(hit)}`;
      }, [x, y]);
      if (!problem) return { x, y };
    }
    // A control may still be moving into place (a sheet sliding up).
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`${selector} cannot be reached by a pointer: ${problem}`);
}

// A click (a tap) at the control's drawn place.
export async function tap(page, selector, at) {
  const { x, y } = await reachable(page, selector, at);
  await page.mouse.click(x, y);
}

// Taps a text field or text area, selects what it holds and types over
// it. Long texts arrive as one input, as from a paste.
export async function typeInto(page, selector, text) {
  await tap(page, selector);
  await page.waitForFunction((s) => document.activeElement?.matches(s), selector, { timeout: TIMEOUT_MS, polling: 50 });
  await page.keyboard.press('Control+A');
  if (text.length > 200) await page.keyboard.insertText(text);
  else await page.keyboard.type(text);
}

// Drops a file, given by name, type and bytes, on the control at its
// drawn place, as dragging it there from the file manager does.
export async function dropFile(page, selector, { name, mimeType, buffer }) {
  const { x, y } = await reachable(page, selector);
  const transfer = await page.evaluateHandle(({ fileName, type, bytes }) => {
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const dataTransfer = new DataTransfer();
    dataTransfer.items.add(new File([data], fileName, { type }));
    return dataTransfer;
  }, { fileName: name, type: mimeType, bytes: Buffer.from(buffer).toString('base64') });
  await page.mouse.move(x, y);
  for (const type of ['dragenter', 'dragover', 'drop']) {
    await page.evaluate(({ type: kind, px, py, dataTransfer }) => {
      const target = document.elementFromPoint(px, py);
      target.dispatchEvent(new DragEvent(kind, { bubbles: true, cancelable: true, clientX: px, clientY: py, dataTransfer }));
    }, { type, px: x, py: y, dataTransfer: transfer });
  }
}

// Every control a person could operate has a name a screen reader says.
export function unnamedControls(page) {
  return page.evaluate(() => [...document.querySelectorAll('button, [role="button"], input, textarea, .view-Button')]
    .filter((element) => element.getClientRects().length > 0 && !element.closest('[aria-hidden="true"]'))
    .filter((element) => {
      const labelled = element.getAttribute('aria-label') || element.getAttribute('title') || element.closest('label')?.textContent.trim();
      const text = element.textContent.trim() || element.getAttribute('placeholder') || element.value;
      return !(labelled || (element.tagName !== 'INPUT' && text));
    })
    .map((element) => element.outerHTML.slice(0, 120)));
}

// Opens the first script tile in the prompter.
export async function openPrompter(page) {
  await tap(page, '[data-type="CustomCollectionViewCell"]');
  await waitForTop(page, 'scriptViewController');
}

// Opens the settings of the prompter on top.
export async function openSettings(page) {
  await tap(page, onTop('[data-name="settingsButton"]'));
  await waitForTop(page, 'SettingsTableViewController');
}

// Holds the mouse on an element until a sheet comes up: a press as long as
// a finger's, timed by the device, not by the test.
export async function pressUntilSheet(page, selector) {
  const { x, y } = await reachable(page, selector);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await waitForTop(page, 'AlertController');
  await page.mouse.up();
}

// --- screenshots -------------------------------------------------------

// Decodes the PNG files Chromium writes (8-bit RGB or RGBA, not
// interlaced) into rows of pixels.
export function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, colourType = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNG files are read');
      colourType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!channels) throw new Error(`PNG colour type ${colourType} is not read`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = value & 255;
    }
  }
  return {
    width,
    height,
    at(x, y) {
      const i = Math.floor(y) * stride + Math.floor(x) * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

export function sameColour(actual, expected, tolerance = 3) {
  return actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
}

// Answers "Allow" to the platform's next `count` permission questions, each
// once its own prompt is the one drawn (a tap must not land on the prompt
// of a question just answered).
export async function allowQuestions(page, count) {
  await answerQuestions(page, count, () => true);
}

// Answers `count` permission questions as they come: `grant(kind)` says
// whether to allow the one about `kind` ("camera", "microphone", ...).
export async function answerQuestions(page, count, grant) {
  for (let asked = 0; asked < count; asked += 1) {
    const kind = await page.waitForFunction(() => {
      const asking = window.cuewright.state.permissionQuestions[0];
      const prompt = document.querySelector('.system-prompt');
      return asking && prompt && prompt.dataset.question === `permission:${asking}` && asking;
    }, undefined, { timeout: TIMEOUT_MS, polling: 50 }).then((handle) => handle.jsonValue());
    const action = grant(kind) ? 'Allow' : 'Don\u2019t Allow';
    // A tap the page lost (the machine under load) is tapped again, as a
    // person would; the question must go within a few tries.
    for (let tries = 0; ; tries += 1) {
      await tap(page, `.system-prompt [data-action="${action}"]`);
      try {
        await page.waitForFunction((n) => window.cuewright.state.permissionQuestions.length <= n, count - asked - 1, { timeout: 5000 });
        break;
      } catch (error) {
        if (tries >= 3) throw error;
      }
    }
  }
}

// Opens the prompter and switches one of its script's settings on in the
// settings sheet (`magicSwitch`, `videoSwitch`, ...), allowing the
// `questions` the platform then asks; back on the prompter.
export async function promptWithSetting(page, name, questions, grant = () => true) {
  await openPrompter(page);
  await openSettings(page);
  await tap(page, onTop(`[data-name="${name}"]`));
  await answerQuestions(page, questions, grant);
  await tap(page, onTop('[data-name="closeButton"]'));
  await waitForTop(page, 'scriptViewController');
}

// A prompter that records: recording switched on in its settings, with the
// camera, microphone and photo library allowed (`grant(kind)` answers each
// question; all are allowed by default). The prompter set its camera up when
// it opened, before the questions; it films with the access given since.
export async function openRecordingPrompter(page, grant = () => true) {
  await promptWithSetting(page, 'videoSwitch', 3, grant);
}
