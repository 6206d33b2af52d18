// What a presenter relies on, with the pointer and the keyboard only, at a
// phone's, a tablet's and a laptop's size: every control reachable where it
// is drawn and named, both colour pickers, the first line readable on
// opening, keys that keep their meaning after the slider was used, a
// dropped Word document, and a reading screen that a second page joining
// mid-run does not disturb. Screenshots of each screen on request.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { longText, seedLibrary } from '../library.js';
import { dropFile, onTop, reachable, tap, typeInto, unnamedControls } from '../harness.js';

// Screenshots are taken when CUEWRIGHT_SCREENSHOTS names a folder (the
// README's come from docs/screens), so a test run leaves the checkout alone.
const SCREENS = process.env.CUEWRIGHT_SCREENSHOTS ? path.resolve(process.env.CUEWRIGHT_SCREENSHOTS) : null;

const SIZES = [
  { name: 'phone', width: 390, height: 844 },
  { name: 'tablet', width: 820, height: 1180 },
  { name: 'laptop', width: 1280, height: 800 },
];

const FIRST_LINE = 'Good evening, and welcome to the first line.';

function topScreen(state) {
  let screen = state.root.stack.at(-1);
  while (screen.presented) screen = screen.presented;
  return screen;
}

function findView(view, name) {
  if (!view) return null;
  if (view.name === name) return view;
  for (const child of view.subviews || []) {
    const found = findView(child, name);
    if (found) return found;
  }
  return null;
}

async function prompterView(page, name) {
  const state = await page.evaluate(() => window.cuewright.state);
  return findView(state.root.stack.at(-1).view, name);
}

async function noUnnamedControls(t, page, where) {
  const unnamed = await unnamedControls(page);
  assert.deepEqual(unnamed, [], `controls without a name on ${where}`);
}

async function shoot(page, size, screen) {
  if (!SCREENS) return;
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: path.join(SCREENS, `${screen}-${size.name}.png`) });
}

// A Word document of two paragraphs, zipped as Word writes one.
function tinyDocx(paragraphs) {
  const folder = mkdtempSync(path.join(tmpdir(), 'cuewright-docx-'));
  const put = (relative, text) => {
    mkdirSync(path.dirname(path.join(folder, relative)), { recursive: true });
    writeFileSync(path.join(folder, relative), text);
  };
  put('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
    + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>');
  put('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>');
  put('word/document.xml', '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
    + paragraphs.map((p) => `<w:p><w:r><w:t>${p}</w:t></w:r></w:p>`).join('') + '</w:body></w:document>');
  execFileSync('zip', ['-q', '-r', '-X', 'talk.docx', '[Content_Types].xml', '_rels', 'word'], { cwd: folder });
  const bytes = readFileSync(path.join(folder, 'talk.docx'));
  rmSync(folder, { recursive: true, force: true });
  return bytes;
}

// Picks a swatch in the colour picker behind `button` and closes it.
async function pickColour(t, page, button, swatch) {
  await tap(page, onTop(`[data-name="${button}"]`));
  await t.waitForTop(page, 'ColorPickerScreen');
  await tap(page, `.picker-swatch[aria-label="${swatch}"]`);
  const wanted = await page.$eval(`.picker-swatch[aria-label="${swatch}"]`, (el) => el.dataset.color);
  await t.until(async () => {
    const screen = topScreen(await t.state(page));
    const hex = `#${screen.selectedColor.slice(0, 3).map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('')}`;
    return hex === wanted;
  }, `the picker to take ${swatch}`).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(topScreen(await t.state(page)).selectedColor)}, errors ${JSON.stringify(await page.evaluate(() => window.cuewright.errors))}`);
  });
  await tap(page, onTop('[data-name="closeButton"]'));
  await t.waitForTop(page, 'SettingsTableViewController');
}

const twoScripts = ({ program, dataDir }) => seedLibrary(program, dataDir, [
  { title: 'Evening talk', text: `${FIRST_LINE}\n${longText(200)}` },
]);

export const scenarios = SIZES.map((size) => ({
  name: `at ${size.width}x${size.height}, a presenter reaches, names and uses every screen`,
  seed: twoScripts,
  async run(t) {
    const page = await t.open({ width: size.width, height: size.height });
    await noUnnamedControls(t, page, 'the library');
    await shoot(page, size, 'home');

    // The first line shows on opening, below the bar and clear of the edges.
    await t.openPrompter(page);
    await t.waitFor(page, () => document.querySelector('#window > .layer:last-of-type [data-name="ScriptTextView"] .text-content')?.textContent.length > 0);
    const line = await page.evaluate(() => {
      const content = document.querySelector('#window > .layer:last-of-type [data-name="ScriptTextView"] .text-content');
      const range = document.createRange();
      range.setStart(content.firstChild, 0);
      range.setEnd(content.firstChild, 5);
      const box = range.getBoundingClientRect();
      const bar = document.querySelector('#window > .layer:last-of-type .navbar').getBoundingClientRect();
      const x = box.left + 2, y = box.top + box.height / 2;
      return { left: box.left, top: box.top, barBottom: bar.bottom, seen: content.contains(document.elementFromPoint(x, y)) };
    });
    assert.ok(line.top >= line.barBottom, `the first line starts at ${line.top}, under the bar that ends at ${line.barBottom}`);
    assert.ok(line.seen, 'something covers the first line');
    assert.ok(line.left >= Math.max(16, size.width * 0.05) - 1, `the text starts ${line.left} points from the edge`);
    await noUnnamedControls(t, page, 'the prompter');
    await shoot(page, size, 'prompter');

    // The slider is used with the pointer; then the keys still mean what
    // they say: the arrows step by 5, Space starts and stops, Home goes
    // back to the start in the middle of a run.
    const slider = onTop('[data-name="SpeedSlider"] input');
    const initial = (await prompterView(page, 'SpeedSlider')).value;
    await tap(page, slider, [0.8, 0.5]);
    await t.until(async () => (await prompterView(page, 'SpeedSlider')).value > initial + 10, 'the slider to move');
    await t.waitFor(page, () => document.activeElement === document.body || !document.activeElement);
    const speed = (await prompterView(page, 'SpeedSlider')).value;
    await page.keyboard.press('ArrowUp');
    await t.until(async () => (await prompterView(page, 'SpeedSlider')).value === speed + 5, 'the arrow to step the speed by 5');
    await page.keyboard.press('Space');
    await t.until(async () => (await prompterView(page, 'ScriptTextView')).contentOffset[1] > 10, 'Space to start a run');
    // The bar fades while the run is on, and a key brings it back; the
    // screen keeps its bar all along.
    const barOpacity = () => Number(getComputedStyle(document.querySelector('#window > .layer:last-of-type .navbar')).opacity);
    await t.waitFor(page, `(${barOpacity})() === 0`);
    assert.equal((await t.state(page)).root.navigationBarHidden ?? false, false);
    await page.keyboard.press('ArrowUp');
    await t.waitFor(page, `(${barOpacity})() === 1`);
    await page.keyboard.press('Home');
    await t.until(async () => (await prompterView(page, 'ScriptTextView')).contentOffset[1] === 0, 'Home to go back to the start');
    assert.equal((await prompterView(page, 'SpeedSlider')).value, speed + 10, 'Home changed the speed');

    // Both colour pickers, then the settings screen itself.
    await t.openSettings(page);
    await noUnnamedControls(t, page, 'the settings');
    await shoot(page, size, 'settings');
    await tap(page, onTop('[data-name="colorButton"]'));
    await t.waitForTop(page, 'ColorPickerScreen');
    await noUnnamedControls(t, page, 'the colour picker');
    await shoot(page, size, 'picker');
    await tap(page, onTop('[data-name="closeButton"]'));
    await t.waitForTop(page, 'SettingsTableViewController');
    await pickColour(t, page, 'colorButton', 'Red');
    await pickColour(t, page, 'textcolorButton', 'Yellow');
    await tap(page, onTop('[data-name="closeButton"]'));
    await t.waitForTop(page, 'scriptViewController');
    await t.waitFor(page, () => document.querySelector('#window > .layer:last-of-type [data-name="ScriptTextView"]').style.backgroundColor === 'rgb(255, 0, 0)');
    await t.waitFor(page, () => document.querySelector('#window > .layer:last-of-type [data-name="ScriptTextView"] .text-content').style.color === 'rgb(255, 255, 0)');

    // The editor, then back to the library and the gallery.
    await tap(page, onTop('[data-name="editButton"]'));
    await t.waitForTop(page, 'editScriptViewController');
    await noUnnamedControls(t, page, 'the editor');
    await shoot(page, size, 'editor');
    // Back with typed text asks first.
    await typeInto(page, onTop('[data-name="editTextView"] textarea'), 'Changed words.');
    await t.until(async () => findView(topScreen(await t.state(page)).view, 'editTextView').text === 'Changed words.', 'the typing to arrive');
    await tap(page, onTop('.navbar-back'));
    await t.waitFor(page, () => document.querySelector('.alert-title')?.textContent === 'Discard Changes?');
    await tap(page, '.alert-action[data-action="Keep Editing"]');
    await t.waitForTop(page, 'editScriptViewController');
    await tap(page, onTop('[data-name="saveButton"]'));
    await t.waitForTop(page, 'scriptViewController');
    await tap(page, onTop('.navbar-back'));
    await t.waitForTop(page, 'ViewController');
    await tap(page, '[data-name="cameraBtn"]');
    await t.waitForTop(page, 'VideoViewController');
    await noUnnamedControls(t, page, 'the gallery');
    await shoot(page, size, 'gallery');
    await tap(page, onTop('.sheet-close'));
    await t.waitForTop(page, 'ViewController');
  },
})).concat([
  {
    name: 'a dropped Word document becomes a script',
    async run(t) {
      const page = await t.open({ width: 820, height: 1180 });
      await tap(page, '[data-name="addScriptButton"]');
      await tap(page, '.alert-action[data-action="Import Existing Script"]');
      await t.waitForTop(page, 'DocumentPickerScreen');
      const docx = tinyDocx(['Opening words', 'Closing words']);
      await dropFile(page, '.document-picker-drop', {
        name: 'Talk.docx', mimeType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', buffer: docx,
      });
      await t.waitFor(page, () => document.querySelector('.alert-title')?.textContent.startsWith('File Imported'));
      await tap(page, '.alert-action[data-action="Ok"]');
      await t.waitFor(page, () => document.querySelector('.alert-title')?.textContent === 'Create Imported Script');
      await typeInto(page, '.alert-field', 'Word talk');
      await tap(page, '.alert-action[data-action="Create Script"]');
      await t.waitForTop(page, 'editScriptViewController');
      const imported = await t.command(page, { cmd: 'store', key: 'ImportedText' });
      assert.match(imported.value.string, /^Opening words\nClosing words/);
    },
  },
  {
    name: 'an empty library says how to begin; F and the bar button go full screen',
    async run(t) {
      const page = await t.open({ width: 1280, height: 800 });
      await t.waitFor(page, () => /Press \+/.test(document.querySelector('.empty-hint')?.textContent || ''));
      await page.keyboard.press('f');
      await t.waitFor(page, () => document.fullscreenElement !== null);
      await page.keyboard.press('f');
      await t.waitFor(page, () => document.fullscreenElement === null);
      await tap(page, onTop('.tool-full-screen'));
      await t.waitFor(page, () => document.fullscreenElement !== null);
    },
  },
  {
    name: 'an upload that no import waits for is refused with a message',
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      const answer = await page.evaluate(async () => {
        const query = new URLSearchParams(location.search);
        query.set('name', 'stray.txt');
        const response = await fetch(`/upload?${query}`, { method: 'POST', body: 'Hello' });
        return { status: response.status, body: await response.json() };
      });
      assert.equal(answer.status, 422);
      assert.match(answer.body.error, /No import is waiting for a document/);
    },
  },
  {
    name: 'a phone joining mid-run neither resizes nor takes over the reading screen',
    seed: twoScripts,
    async run(t) {
      const laptop = await t.open({ width: 1280, height: 800 });
      await t.openPrompter(laptop);
      await laptop.keyboard.press('Space');
      await t.until(async () => (await prompterView(laptop, 'ScriptTextView')).contentOffset[1] > 20, 'the run to start');
      const phone = await t.open({ width: 390, height: 844 });
      await t.waitFor(phone, () => window.cuewright.display === false);
      const state = await t.state(laptop);
      assert.deepEqual([state.window.width, state.window.height], [1280, 800]);
      assert.equal(await laptop.evaluate(() => window.cuewright.driving), true);
      assert.equal(await phone.evaluate(() => window.cuewright.driving), false);
      // The phone shows the same state, scaled to its whole width.
      const box = await phone.locator('#window').boundingBox();
      assert.ok(Math.abs(box.width - 390) < 1, `the phone draws the window ${box.width} wide`);

      // "Show here" makes the phone the reading screen; the reader keeps
      // the line that was at the top of the view.
      const before = await prompterView(laptop, 'ScriptTextView');
      await laptop.keyboard.press('Space');
      await t.until(async () => !(await t.state(laptop)).wantsTicks, 'the run to stop');
      const stopped = await prompterView(laptop, 'ScriptTextView');
      const share = stopped.contentOffset[1] / stopped.contentSize[1];
      await tap(phone, onTop('.tool-show-here'));
      await t.waitFor(phone, () => window.cuewright.display === true && window.cuewright.state.window.width === 390);
      const after = await prompterView(phone, 'ScriptTextView');
      assert.ok(before.contentOffset[1] > 0);
      assert.ok(Math.abs(after.contentOffset[1] / after.contentSize[1] - share) < 0.01,
        `the view's top moved from ${share} to ${after.contentOffset[1] / after.contentSize[1]} of the text`);
    },
  },
]);
