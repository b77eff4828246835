// Placeholder until the first report unit lands; remove it then.
