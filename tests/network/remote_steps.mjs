// Steps shared by the scripts that drive whole programs as a presenter and
// a remote would.

import { topView } from './automation_client.mjs';

// Makes a script the way a presenter does (the create dialog, the editor,
// Save) and opens it in the prompter.
export async function openScript(client, text = 'Good evening, everyone, and welcome to the show. '.repeat(400)) {
  for (const request of [
    { cmd: 'create_script' },
    { cmd: 'answer', fields: ['Evening talk'], choose: 'Create Script' },
    { cmd: 'editor_replace', text },
    { cmd: 'tap', name: 'saveButton' },
    { cmd: 'open_script', index: 0 },
  ]) await client.command(request);
  await client.stateWhere((s) => s.top === 'scriptViewController', 'the prompter');
}

// Whether the prompter in `state` shows its start button (it is stopped).
export const startShown = (state) => { const button = topView(state, 'startButton'); return Boolean(button) && button.hidden !== true; };

// Presses start and stop on the sender in turn, `count` times in all, and
// answers how long each took, in milliseconds, from the press until the
// prompter's page saw the run start or stop.
export async function driveRuns(sender, prompterPage, count) {
  const latencies = [];
  for (let i = 0; i < count; i += 1) {
    const starting = i % 2 === 0;
    const pressed = performance.now();
    const seen = prompterPage.stateWhere((s) => startShown(s) !== starting, starting ? 'the run to start' : 'the run to stop');
    await sender.command({ cmd: 'tap', name: starting ? 'startButton' : 'stopButton' });
    await seen;
    latencies.push(performance.now() - pressed);
  }
  return latencies;
}
