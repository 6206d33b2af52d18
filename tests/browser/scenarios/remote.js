// The phone remote at /remote: a phone-sized page that is a remote sender
// of its own. It finds the prompter open in the reading page, the presenter
// accepts it there, and its buttons and slider, pressed by a thumb, drive
// that prompter; the reading page keeps its layout throughout.

import assert from 'node:assert/strict';
import { longText, seedLibrary } from '../library.js';

const seed = ({ program, dataDir }) => seedLibrary(program, dataDir, [{ title: 'Evening talk', text: longText(300) }]);

const PHONE = { width: 390, height: 844 };

function remoteUrl(t) {
  const address = new URL(t.url);
  address.pathname = '/remote';
  return address.toString();
}

const prompter = (t, page) => t.command(page, { cmd: 'prompter' });

async function untilPrompter(t, page, check, what) {
  await t.until(async () => check(await prompter(t, page)), what);
}

// Where the reading page draws its window and its text, and the window's
// size in the model.
function readingLayout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return [r.x, r.y, r.width, r.height].map((v) => Math.round(v * 10) / 10);
    };
    return {
      window: window.cuewright.state.window,
      stage: box(document.getElementById('stage')),
      text: box(document.querySelector('[data-name="ScriptTextView"]')),
      display: document.body.dataset.display,
    };
  });
}

export const scenarios = [
  {
    name: 'the phone remote finds the prompter, is accepted, and starts, stops and speeds it in the other page',
    seed,
    async run(t) {
      const reading = await t.open({ width: 1024, height: 768 });
      await t.openPrompter(reading);
      const before = await readingLayout(reading);
      // Until someone opens the phone remote, it is no sender: it invites
      // nobody.
      assert.equal((await t.command(reading, { cmd: 'screens', device: 'remote' })).top, 'ViewController');
      assert.deepEqual((await t.state(reading)).peerInvitations, []);

      const phone = await t.openPage(t.browser, remoteUrl(t), PHONE);
      try {
        await t.waitForTop(phone, 'RemoteCommandSenderViewController');
        assert.equal(await phone.evaluate(() => document.body.dataset.device), 'remote');
        // The remote is a device of its own: the reading page still shows
        // its prompter.
        assert.equal((await t.state(reading)).top, 'scriptViewController');

        // The presenter is asked in the reading page, and accepts.
        await t.waitFor(reading, () => document.querySelector('.system-prompt.peer-invitation'));
        const question = await reading.textContent('.system-prompt .alert-title');
        assert.match(question, /Cuewright_Phone remote on .+ wants to control this prompter/);
        await t.tap(reading, '.system-prompt [data-action="Accept"]');
        await t.until(async () => (await t.command(phone, { cmd: 'remote' })).connectedPeers.length === 1, 'the remote to connect');
        await t.waitFor(phone, () => /Connected to 1 prompter/.test(document.querySelector('[data-name="statusLabel"]')?.textContent || ''));
        // The prompter says so, and the presenter closes its alert.
        await t.waitForTop(reading, 'AlertController');
        assert.match(await reading.textContent('.alert-layer:not(.system-prompt) .alert-message'), /^Connected to Cuewright_Phone remote on /);
        await t.tap(reading, '.alert-layer:not(.system-prompt) [data-action="OK"]');
        await t.waitForTop(reading, 'scriptViewController');

        await t.tap(phone, t.onTop('[data-name="startButton"]'));
        await untilPrompter(t, reading, (p) => p.startButtonHidden && p.ScriptTextView.contentOffset[1] > 5, 'start from the phone to run the text');
        await t.tap(phone, t.onTop('[data-name="stopButton"]'));
        await untilPrompter(t, reading, (p) => !p.startButtonHidden && p.stopButtonHidden, 'stop from the phone to stop the run');
        const stopped = (await prompter(t, reading)).ScriptTextView.contentOffset[1];
        assert.ok(stopped > 5);

        // A thumb on the slider sets the speed the prompter shows.
        await t.tap(phone, t.onTop('[data-name="slider"] input'), [0.8, 0.5]);
        const sent = (await t.command(phone, { cmd: 'remote' })).slider.value;
        await untilPrompter(t, reading, (p) => Math.abs(Number(p.SpeedField) - sent) <= 0.5, `the prompter to show the speed ${sent}`);

        await t.tap(phone, t.onTop('[data-name="backToStartButton"]'));
        await untilPrompter(t, reading, (p) => p.ScriptTextView.contentOffset[1] === 0 && !p.startButtonHidden, 'back to start from the phone');

        // Nothing of this moved the reading page's window or its text.
        assert.deepEqual(await readingLayout(reading), before);
        assert.equal((await t.state(reading)).top, 'scriptViewController');
      } finally {
        await phone.close();
      }
      // A closed remote page leaves the remote device connected: it is the
      // device, not the page, that holds the session.
      assert.equal((await prompter(t, reading)).startButtonHidden, false);
    },
  },
  {
    name: 'the phone remote is behind the same token as the reading page',
    async run(t) {
      const address = new URL(remoteUrl(t));
      assert.ok(address.searchParams.get('token'));
      const good = await fetch(address);
      assert.equal(good.status, 200);
      assert.match(await good.text(), /app\.js/);
      for (const token of [null, '0'.repeat(32)]) {
        const wrong = new URL(address);
        if (token) wrong.searchParams.set('token', token);
        else wrong.searchParams.delete('token');
        assert.equal((await fetch(wrong)).status, 403, `token ${token}`);
      }
    },
  },
];
