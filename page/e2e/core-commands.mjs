// The Summary and Export sheets call commands that are built alongside them.
// Until the core answers a command, the tests that need it are skipped with
// that reason instead of failing on a missing command.

import { runCommand } from './studio.mjs';

/** The commands the core does not know yet, from those given. */
export function missingCommands(work, commands) {
  return commands.filter((command) => {
    try {
      runCommand(work, command, {});
      return false;
    } catch (failure) {
      return String(failure.stderr ?? '').includes(`unknown command \`${command}\``);
    }
  });
}

/** Skips the test when the core lacks one of the commands; whether it was skipped. */
export function skipWithout(t, work, commands) {
  const missing = missingCommands(work, commands);
  if (missing.length === 0) return false;
  t.skip(`the core does not answer ${missing.join(', ')} yet`);
  return true;
}
