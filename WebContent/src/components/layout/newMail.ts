// What the create menu's "New Mail" does: open an empty composer window.
// The composer windows come with the composer; until then the entry opens none.
export function openNewMail(): void {}
